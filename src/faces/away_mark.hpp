#pragma once

#include <optional>
#include <string>

#include "codec/png_encode.hpp"
#include "faces/draw_caches.hpp"
#include "faces/key_canvas.hpp"
#include "raster/surface.hpp"

namespace plugin::faces {

// How large the away mark is on a canvas of `side` pixels, against its size on a 144-pixel key: a
// smaller canvas (a 96-pixel tile or strip picture, which the host shows at half) keeps it at a
// third of its side, so that it stays legible.
float away_mark_scale(int side);

// The mark of a key whose figures are not live (no web app is), at `scale`: a dark disc with an
// amber ring struck through, on a transparent square picture whose top-left corner goes on the
// canvas's, drawn with `library`. Made once per size (ShippedImages::away_mark).
raster::Image make_away_mark(FT_Library library, float scale);

// The canvas as a PNG data URL (codec::to_data_url with `options`), with the away mark over it
// first when `away`: in the top-left corner, last and unfiltered, so that a grey item or a busy
// background keeps it clear, and the figures, drawn along the bottom, stay uncovered.
std::optional<std::string> finish_face(DrawCaches& caches, KeyCanvas& canvas, bool away,
                                       const codec::PngOptions& options = {});

}  // namespace plugin::faces
