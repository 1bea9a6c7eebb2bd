#pragma once

#include <functional>

#include "raster/canvas.hpp"

namespace plugin::raster {

// Where one draw lands: a surface, and the offset of the canvas's origin in it (the canvas
// itself at offset 0, or a layer that reaches past the canvas's edges).
struct DrawTarget {
    RasterSurface& surface;
    int offset = 0;
};

// Runs `draw` for `canvas` with the paint's image filter. Without one it draws on the canvas
// itself; with one it draws into a transparent layer that reaches past the canvas by the
// filter's extent, blurs the layer and blends it over the canvas.
void draw_with_paint(Canvas& canvas, const Paint& paint,
                     const std::function<void(DrawTarget)>& draw);

// The paint's colour after its colour filter, for solid fills such as text and circles.
Argb filtered_colour(const Paint& paint);

// Blends `image` over `target` pixel for pixel, its top-left corner at (x, y); reads the
// image's pixels only.
void blend_over(RasterSurface& target, const RasterSurface& image, int x, int y);

}  // namespace plugin::raster
