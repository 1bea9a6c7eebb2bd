#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "faces/draw_caches.hpp"
#include "raster/canvas.hpp"
#include "raster/surface.hpp"
#include "text/typeface.hpp"

namespace plugin::faces {

// The rectangle of a 144-pixel display key; the reference of `center_x`. A constant of the
// program, made at compile time; read from any thread.
inline constexpr raster::Rect KEY_RECT{0, 0, 144, 144};

// A key image being composed: a canvas (transparent when made, with the canvas paint:
// anti-aliased, opaque white, no filters) and the typeface of the key texts. Belongs to the task
// that made it and lives for one composition.
struct KeyCanvas : raster::Canvas {
    // The face of "./GothamBold.ttf" as the file is now, lent to this canvas alone.
    text::Typeface typeface;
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
KeyCanvas new_canvas(DrawCaches& caches, const raster::Image& background, int side);

// A 144-pixel display key on the background file `path`.
KeyCanvas new_canvas_from_file(DrawCaches& caches, const std::string& path);

// A 96-pixel item canvas without background.
KeyCanvas new_item_canvas(DrawCaches& caches);

// Replaces every pixel with `colour` (not blended); 0 makes the canvas fully transparent.
void clear_canvas(KeyCanvas& canvas, raster::Argb colour);

// The x at which a line of `width` is centred on a 144-pixel key: (144 − width) ÷ 2 from
// KEY_RECT, whatever the canvas size.
float center_x(float width);

}  // namespace plugin::faces
