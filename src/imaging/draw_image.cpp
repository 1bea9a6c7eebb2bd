/*
 * Draws images and discs on a key canvas by two routes. draw_image and draw_circle resolve the
 * paint's colour filter first, on a copy of the pixels or on the one colour, and hand their cairo
 * calls to draw_with_paint as a callback. blend_image_at bypasses cairo's drawing and the paint,
 * and combines pixels in memory.
 */
#include "imaging/draw_image.hpp"

#include <algorithm>
#include <cstdint>
#include <numbers>

#include "files/fatal.hpp"
#include "imaging/paint_layer.hpp"

namespace plugin::imaging {

using files::fatal;

namespace {

// A filtered copy of the image's pixels; the decoded image itself stays as it is.
Surface filtered_copy(const Image& image, const ColourMatrix& matrix) {
    Surface copy = make_surface(image.width(), image.height());
    Context context = copy ? make_context(copy.get()) : nullptr;
    if (!context) fatal("no surface!");
    // SOURCE replaces colour and alpha alike, so the copy equals the image before the matrix is
    // applied.
    cairo_set_operator(context.get(), CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(context.get(), image.surface(), 0, 0);
    cairo_paint(context.get());
    context.reset();
    apply_colour_matrix(copy.get(), matrix);
    return copy;
}

}  // namespace

void draw_image(KeyCanvas& canvas, const Image& image, Rect rect, const Paint& paint) {
    const double width = rect.right - rect.left, height = rect.bottom - rect.top;
    // Also keeps the divisions by the image's size below from dividing by zero.
    if (width <= 0 || height <= 0 || image.width() <= 0 || image.height() <= 0) return;
    Surface filtered;
    if (paint.colour_filter) filtered = filtered_copy(image, *paint.colour_filter);
    cairo_surface_t* source = filtered ? filtered.get() : image.surface();

    draw_with_paint(canvas, paint, [&](cairo_t* context) {
        // The clip is set before the translation and scaling, so it is in canvas units. After them
        // one image pixel covers its share of the rectangle: 45 pixels across a width of 90 are
        // scaled by 2.
        cairo_rectangle(context, rect.left, rect.top, width, height);
        cairo_clip(context);
        cairo_translate(context, rect.left, rect.top);
        cairo_scale(context, width / image.width(), height / image.height());
        cairo_set_source_surface(context, source, 0, 0);
        cairo_pattern_t* pattern = cairo_get_source(context);
        // Filter and extend belong to the pattern that cairo_set_source_surface has just made, so
        // they must be set after that call.
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
        // Edge pixels that the rectangle covers in part take the image's edge colour.
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_paint_with_alpha(context, paint.alpha());
    });
}

// Source-over at whole pixels, unscaled; a clip or transform of the canvas's context has no
// effect. Both surfaces must hold premultiplied 32-bit pixels with alpha in the top byte.
void blend_image_at(KeyCanvas& canvas, const Image& image, int x, int y) {
    cairo_surface_t* target = canvas.surface.get();
    // Cairo must finish pending drawing before the memory is touched, and be told of the change by
    // the mark_dirty at the end.
    cairo_surface_flush(target);
    unsigned char* out = cairo_image_surface_get_data(target);
    const int out_stride = cairo_image_surface_get_stride(target);
    const unsigned char* in = cairo_image_surface_get_data(image.surface());
    const int in_stride = cairo_image_surface_get_stride(image.surface());
    // On a side of 96, a 20-pixel-wide image at x = 90 fills columns 90 to 95, and at x = -5
    // columns 0 to 14, read from its column 5 on. Wholly outside, the range is empty and nothing
    // is drawn.
    const int x0 = std::max(0, x), x1 = std::min(canvas.side, x + image.width());
    const int y0 = std::max(0, y), y1 = std::min(canvas.side, y + image.height());
    // pixman's rounded a × b ÷ 255.
    auto mul = [](std::uint32_t a, std::uint32_t b) {
        // For 100 and 127: 12700 + 128 = 12828, plus 50 is 12878, shifted gives 50 (exactly 49.8).
        const std::uint32_t t = a * b + 0x80;
        return (t + (t >> 8)) >> 8;
    };
    for (int row = y0; row < y1; ++row) {
        auto* d =
            reinterpret_cast<std::uint32_t*>(out + static_cast<std::ptrdiff_t>(row) * out_stride);
        const auto* s = reinterpret_cast<const std::uint32_t*>(
            in + static_cast<std::ptrdiff_t>(row - y) * in_stride);
        for (int col = x0; col < x1; ++col) {
            const std::uint32_t p = s[col - x];
            const std::uint32_t keep = 255 - (p >> 24);
            if (keep == 255) continue;
            if (keep == 0) {
                d[col] = p;
                continue;
            }
            const std::uint32_t q = d[col];
            // Premultiplied colour is at most its alpha, so no sum passes 255 and spills into the
            // next channel: alpha 128 over an opaque pixel gives 128 + 127 = 255.
            d[col] = ((p >> 24) + mul(q >> 24, keep)) << 24 |
                     (((p >> 16) & 0xFF) + mul((q >> 16) & 0xFF, keep)) << 16 |
                     (((p >> 8) & 0xFF) + mul((q >> 8) & 0xFF, keep)) << 8 |
                     ((p & 0xFF) + mul(q & 0xFF, keep));
        }
    }
    cairo_surface_mark_dirty(target);
}

void draw_circle(KeyCanvas& canvas, float centre_x, float centre_y, float radius,
                 const Paint& paint) {
    const Argb colour = filtered_colour(paint);
    draw_with_paint(canvas, paint, [&](cairo_t* context) {
        set_source_colour(context, colour);
        cairo_arc(context, centre_x, centre_y, radius, 0, 2 * std::numbers::pi);
        cairo_fill(context);
    });
}

}  // namespace plugin::imaging
