#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include "raster/canvas.hpp"
#include "raster/surface.hpp"

namespace plugin::raster {

// Draws the whole `image` scaled to fill `rect` (aspect ratio not kept), sampled
// nearest-neighbour, blended over the canvas with the paint's alpha, colour filter and image
// filter. The paint's anti-aliasing softens the edges of a rectangle off the pixel grid.
void draw_image(Canvas& canvas, const Image& image, Rect rect, const Paint& paint);

// Blends `image` over the canvas pixel for pixel with its top-left corner at (x, y), as
// `draw_image` does with a default paint on a rectangle of the image's size at whole pixels.
// Reads the image's pixels only: images shared between tasks may be drawn this way.
void blend_image_at(Canvas& canvas, const Image& image, int x, int y);

// Draws a filled circle in the paint's colour (after its colour filter), with its image filter.
// `library` renders it (any FreeType library: a typeface's).
void draw_circle(Canvas& canvas, FT_Library library, float centre_x, float centre_y, float radius,
                 const Paint& paint);

}  // namespace plugin::raster
