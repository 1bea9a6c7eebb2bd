#pragma once

#include "raster/surface.hpp"

namespace plugin::raster {

// The distance in pixels that a blur of `sigma` spreads a pixel to each side.
int blur_extent(float sigma);

// Blurs `surface` in place with a Gaussian of `sigma_x` and `sigma_y`, the way a
// blur image filter does: three successive box blurs per axis approximate the Gaussian, pixels
// outside the surface count as transparent, and nothing is cropped but the surface's own edges.
// A sigma of 0 or less leaves that axis alone.
void gaussian_blur(RasterSurface& surface, float sigma_x, float sigma_y);

}  // namespace plugin::raster
