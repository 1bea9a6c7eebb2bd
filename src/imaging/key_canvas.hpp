#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "imaging/colour_matrix.hpp"
#include "imaging/draw_caches.hpp"
#include "imaging/image_decode.hpp"
#include "imaging/surface.hpp"
#include "imaging/typeface.hpp"

namespace plugin::imaging {

// A rectangle in pixels: left, top, right, bottom; origin top left, y downwards.
struct Rect {
    float left = 0, top = 0, right = 0, bottom = 0;
};

// The rectangle of a 144-pixel display key; the reference of `center_x`. A constant of the
// program, made at compile time; read from any thread.
inline constexpr Rect KEY_RECT{0, 0, 144, 144};

// How a draw is made. Text and circles take the colour; images take only its alpha. The colour
// filter recolours what is drawn; the image filter blurs it before it is blended over.
struct Paint {
    // Smooth edges for shapes, text and images off the pixel grid.
    bool anti_alias = false;
    // Opaque black by default, like a graphics library's fresh paint.
    Argb colour = 0xFF000000;
    // Applied to whatever the paint draws, before blending.
    std::optional<ColourMatrix> colour_filter;
    // Gaussian blur with this sigma in x and y; transparent outside the drawn shape, no crop.
    std::optional<float> blur_sigma;

    // The colour's alpha in the range 0 to 1.
    float alpha() const { return static_cast<float>(colour >> 24) / 255.0f; }
    // Keeps the colour and sets its alpha (0 to 1).
    void set_alpha(float alpha);
};

// A key image being composed: an N × N premultiplied ARGB surface, transparent when made, the
// canvas paint (anti-aliased, opaque white, no filters) and the typeface of the key texts.
// Belongs to the task that made it and lives for one composition.
struct KeyCanvas {
    // N: the surface is N × N pixels.
    int side = 0;
    // The pixels; `to_data_url` encodes them.
    Surface surface;
    // The canvas paint: callers change it for later draws (grey filter, translucent text).
    Paint paint;
    // The face of "./GothamBold.ttf" as the file is now, lent to this canvas alone.
    Typeface typeface;
};

// Makes a canvas of `side` pixels with the typeface of "./GothamBold.ttf" and, when given, a
// background stretched over the whole surface with a fresh default paint. The background comes
// from the plugin file `path` or else from `bytes` (fetched: undecodable bytes leave the
// background out). Both files are what is on disk now: parsed and decoded forms are kept in
// `caches` and re-checked against the files (`Typefaces::of_file`, `PluginImages::image`), so a
// replaced file shows in the next canvas. An unreadable file stops the process as `read_file`
// does, an undecodable background file with "failed to decode"; a surface that cannot be made
// stops with "no surface!". The canvas must not outlive `caches`.
KeyCanvas new_canvas(DrawCaches& caches, std::optional<std::string> path,
                     std::optional<std::string_view> bytes, int side);

// The same with a background the caller has decoded already.
KeyCanvas new_canvas(DrawCaches& caches, const Image& background, int side);

// A 144-pixel display key on the background file `path`.
KeyCanvas new_canvas_from_file(DrawCaches& caches, const std::string& path);

// A 96-pixel item canvas without background.
KeyCanvas new_item_canvas(DrawCaches& caches);

// Replaces every pixel with `colour` (not blended); 0 makes the canvas fully transparent.
void clear_canvas(KeyCanvas& canvas, Argb colour);

}  // namespace plugin::imaging
