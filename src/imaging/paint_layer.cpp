/*
 * Runs a caller's drawing callback either straight on the canvas context or, for a blur sigma
 * above 0, on a larger temporary surface that is blurred and then blended back. The callback uses
 * canvas coordinates in both cases and sets its own source. Only anti-aliasing and blur are read
 * from the paint there, so a callback that fills with a colour gets the filter's effect by taking
 * that colour from `filtered_colour`.
 */
#include "imaging/paint_layer.hpp"

#include "files/fatal.hpp"
#include "imaging/gaussian_blur.hpp"

namespace plugin::imaging {

using files::fatal;

namespace {

void set_anti_alias(cairo_t* context, bool on) {
    cairo_set_antialias(context, on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

}  // namespace

void draw_with_paint(KeyCanvas& canvas, const Paint& paint,
                     const std::function<void(cairo_t*)>& draw) {
    cairo_t* target = canvas.context.get();
    if (!paint.blur_sigma || *paint.blur_sigma <= 0.0f) {
        cairo_save(target);
        set_anti_alias(target, paint.anti_alias);
        draw(target);
        cairo_restore(target);
        return;
    }
    // Shapes just outside the canvas still blur into it: the layer reaches past every edge.
    const int margin = blur_extent(*paint.blur_sigma);
    // The margin counts on both sides: with 6, a 144-pixel canvas gets a 156-pixel layer.
    Surface layer = make_surface(canvas.side + 2 * margin, canvas.side + 2 * margin);
    Context context = layer ? make_context(layer.get()) : nullptr;
    if (!context) fatal("no surface!");
    // Canvas (0, 0) becomes layer (margin, margin), so `draw` needs no knowledge of the layer.
    cairo_translate(context.get(), margin, margin);
    set_anti_alias(context.get(), paint.anti_alias);
    draw(context.get());
    // Ends the drawing before the blur works on the layer.
    context.reset();
    gaussian_blur(layer.get(), *paint.blur_sigma, *paint.blur_sigma);

    cairo_save(target);
    // The negative offset cancels the translation above.
    cairo_set_source_surface(target, layer.get(), -margin, -margin);
    cairo_paint(target);
    cairo_restore(target);
}

Argb filtered_colour(const Paint& paint) {
    return paint.colour_filter ? apply_colour_matrix(paint.colour, *paint.colour_filter)
                               : paint.colour;
}

}  // namespace plugin::imaging
