/*
 * Draws through a paint's blur by way of a larger temporary layer, or straight onto the canvas
 * when there is no positive sigma. The callback must add DrawTarget's offset to its coordinates,
 * because the same drawing code serves both cases. blend_over later shifts the layer back by that
 * offset and clips it to the canvas.
 */
#include "raster/paint_layer.hpp"

#include <algorithm>
#include <cstdint>

#include "files/fatal.hpp"
#include "raster/colour_matrix.hpp"
#include "raster/gaussian_blur.hpp"

namespace plugin::raster {

using files::fatal;

void draw_with_paint(Canvas& canvas, const Paint& paint,
                     const std::function<void(DrawTarget)>& draw) {
    if (!paint.blur_sigma || *paint.blur_sigma <= 0.0f) {
        draw(DrawTarget{*canvas.surface, 0});
        return;
    }
    // Shapes just outside the canvas still blur into it: the layer reaches past every edge.
    const int margin = blur_extent(*paint.blur_sigma);
    // The margin is added on both sides: a side of 72 with an extent of 6 makes a layer of 84.
    Surface layer = make_surface(canvas.side + 2 * margin, canvas.side + 2 * margin);
    if (!layer) fatal("no surface!");
    draw(DrawTarget{*layer, margin});
    gaussian_blur(*layer, *paint.blur_sigma, *paint.blur_sigma);
    // The negative position cancels the draw offset, so layer pixel (margin, margin) lands on
    // canvas pixel (0, 0).
    blend_over(*canvas.surface, *layer, -margin, -margin);
}

Argb filtered_colour(const Paint& paint) {
    return paint.colour_filter ? apply_colour_matrix(paint.colour, *paint.colour_filter)
                               : paint.colour;
}

void blend_over(RasterSurface& target, const RasterSurface& image, int x, int y) {
    const int x0 = std::max(0, x), x1 = std::min(target.width(), x + image.width());
    const int y0 = std::max(0, y), y1 = std::min(target.height(), y + image.height());
    // pixman's rounded a × b ÷ 255.
    auto mul = [](std::uint32_t a, std::uint32_t b) {
        const std::uint32_t t = a * b + 0x80;
        return (t + (t >> 8)) >> 8;
    };
    for (int row = y0; row < y1; ++row) {
        std::uint32_t* d = target.row(row);
        const std::uint32_t* s = image.row(row - y);
        for (int col = x0; col < x1; ++col) {
            const std::uint32_t p = s[col - x];
            const std::uint32_t keep = 255 - (p >> 24);
            // Transparent pixels are skipped and opaque ones copied; both give what the full
            // formula would for premultiplied pixels.
            if (keep == 255) continue;
            if (keep == 0) {
                d[col] = p;
                continue;
            }
            const std::uint32_t q = d[col];
            d[col] = ((p >> 24) + mul(q >> 24, keep)) << 24 |
                     (((p >> 16) & 0xFF) + mul((q >> 16) & 0xFF, keep)) << 16 |
                     (((p >> 8) & 0xFF) + mul((q >> 8) & 0xFF, keep)) << 8 |
                     ((p & 0xFF) + mul(q & 0xFF, keep));
        }
    }
}

}  // namespace plugin::raster
