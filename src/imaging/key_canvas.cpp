/*
 * Makes the canvases that keys are drawn on. Every new_canvas variant goes through blank_canvas,
 * which reads and parses the font file and creates surface and context, then paints the background
 * if there is one. A failure in blank_canvas stops the process, so callers get a usable canvas.
 */
#include "imaging/key_canvas.hpp"

#include <algorithm>
#include <cmath>

#include "files/fatal.hpp"
#include "files/read_file.hpp"
#include "imaging/draw_image.hpp"
#include "imaging/image_decode.hpp"

namespace plugin::imaging {

using files::fatal;
using files::read_file;

void Paint::set_alpha(float alpha) {
    // Out-of-range values are clamped, then rounded: 0.5 gives 127.5, so 128, and the top byte
    // becomes 0x80. The colour bits stay.
    const auto a = static_cast<Argb>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
    colour = (colour & 0x00FFFFFF) | a << 24;
}

namespace {

// A transparent canvas with the canvas paint and the typeface.
KeyCanvas blank_canvas(int side) {
    auto typeface = Typeface::load(read_file("./GothamBold.ttf"));
    if (!typeface) fatal("failed to load the typeface ./GothamBold.ttf");

    Surface surface = make_surface(side, side);
    // A null surface leaves the context null too, so one check covers both.
    Context context = surface ? make_context(surface.get()) : nullptr;
    if (!context) fatal("no surface!");

    Paint paint;
    paint.anti_alias = true;
    paint.colour = 0xFFFFFFFF;
    return KeyCanvas{side, std::move(surface), std::move(context), paint, std::move(*typeface)};
}

void draw_background(KeyCanvas& canvas, const Image& background) {
    const auto n = static_cast<float>(canvas.side);
    // A fresh Paint, so settings on the canvas's own paint do not touch the background.
    draw_image(canvas, background, Rect{0, 0, n, n}, Paint{});
}

}  // namespace

// `path` wins over `bytes` when both are given. A file must decode or the process stops; bytes
// that do not decode leave the canvas transparent.
KeyCanvas new_canvas(std::optional<std::string> path, std::optional<std::string_view> bytes,
                     int side) {
    std::optional<std::string> file;
    if (path) file = read_file(*path);
    KeyCanvas canvas = blank_canvas(side);
    std::optional<Image> background;
    if (file)
        background = decode_shipped_image(*file);
    else if (bytes)
        background = decode_image(*bytes);
    if (background) draw_background(canvas, *background);
    return canvas;
}

KeyCanvas new_canvas(const Image& background, int side) {
    KeyCanvas canvas = blank_canvas(side);
    draw_background(canvas, background);
    return canvas;
}

KeyCanvas new_canvas_from_file(const std::string& path) {
    return new_canvas(path, std::nullopt, 144);
}

KeyCanvas new_item_canvas() {
    return new_canvas(std::nullopt, std::nullopt, 96);
}

void clear_canvas(KeyCanvas& canvas, Argb colour) {
    cairo_t* context = canvas.context.get();
    cairo_save(context);
    // With SOURCE the colour replaces what is there, so colour 0 empties the canvas; painted over
    // it in the default way, it would change nothing. The restore brings back the former operator
    // for later drawing.
    cairo_set_operator(context, CAIRO_OPERATOR_SOURCE);
    set_source_colour(context, colour);
    cairo_paint(context);
    cairo_restore(context);
}

}  // namespace plugin::imaging
