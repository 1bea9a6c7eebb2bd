#pragma once

#include <string>

#include "raster/surface.hpp"

namespace plugin::test {

// Checks a composed image against tests/faces/golden/<name>.png. Pixels may differ a little
// (anti-aliasing of a newer library), not in kind: the check fails when more than 0.5 % of the
// pixels differ by more than 24 in a channel, or when the size differs. With VORN_UPDATE_GOLDEN=1
// in the environment it rewrites the golden instead; on failure the actual image is written to
// the temporary directory for a look.
void expect_matches_golden(const raster::RasterSurface* surface, const std::string& name);

// Whether the image matches the golden as above, without failing the test; with
// VORN_UPDATE_GOLDEN=1 it rewrites the golden and is true.
bool matches_golden(const raster::RasterSurface* surface, const std::string& name);

}  // namespace plugin::test
