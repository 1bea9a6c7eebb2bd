#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>

#include "raster/surface.hpp"

namespace plugin::raster {

// Blends `colour` (straight alpha) over `target` through 8-bit coverage values: a width × height
// block whose rows are `pitch` bytes apart, its top-left pixel at (left, top) of the target.
// Parts outside the target are left out.
void blend_coverage(RasterSurface& target, int left, int top, int width, int height,
                    const std::uint8_t* coverage, int pitch, Argb colour);

// Fills `outline` with `colour` over `target`, the non-zero winding rule: FreeType's smooth
// rasterizer with `anti_alias`, else its monochrome one (pixels whose centre is inside).
// Coordinates are 26.6 target pixels with y upwards from the target's bottom edge, as FreeType
// draws into a bitmap. `library` renders it (any FreeType library; the canvas typeface's).
void fill_outline(FT_Library library, RasterSurface& target, const FT_Outline& outline,
                  bool anti_alias, Argb colour);

}  // namespace plugin::raster
