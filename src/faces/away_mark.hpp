#pragma once

#include <optional>
#include <string>

#include "codec/png_encode.hpp"
#include "faces/draw_caches.hpp"
#include "faces/key_canvas.hpp"

namespace plugin::faces {

// The mark of a key whose figures are not live (no web app is): a dark disc in the top-left
// corner with an amber ring struck through, a third of the canvas wide at most, over whatever the
// canvas holds. Drawn last, unfiltered, so that a grey item or a busy background keeps it clear;
// the figures, drawn along the bottom, stay uncovered. Any canvas side (a 144-pixel key, a
// 96-pixel tile or strip picture).
void draw_away_mark(KeyCanvas& canvas);

// The canvas as a PNG data URL (codec::to_data_url with `options`), with the away mark drawn
// over it first when `away`.
std::optional<std::string> finish_face(DrawCaches& caches, KeyCanvas& canvas, bool away,
                                       const codec::PngOptions& options = {});

}  // namespace plugin::faces
