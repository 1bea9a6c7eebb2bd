#include "imaging/draw_image.hpp"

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
    if (width <= 0 || height <= 0 || image.width() <= 0 || image.height() <= 0) return;
    Surface filtered;
    if (paint.colour_filter) filtered = filtered_copy(image, *paint.colour_filter);
    cairo_surface_t* source = filtered ? filtered.get() : image.surface();

    draw_with_paint(canvas, paint, [&](cairo_t* context) {
        cairo_rectangle(context, rect.left, rect.top, width, height);
        cairo_clip(context);
        cairo_translate(context, rect.left, rect.top);
        cairo_scale(context, width / image.width(), height / image.height());
        cairo_set_source_surface(context, source, 0, 0);
        cairo_pattern_t* pattern = cairo_get_source(context);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
        // Edge pixels that the rectangle covers in part take the image's edge colour.
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_paint_with_alpha(context, paint.alpha());
    });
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
