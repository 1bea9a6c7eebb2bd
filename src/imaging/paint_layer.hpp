#pragma once

#include <cairo.h>

#include <functional>

#include "imaging/key_canvas.hpp"

namespace plugin::imaging {

// Runs `draw` on a context for `canvas` set up with the paint's anti-aliasing. Without an
// image filter it draws on the canvas itself; with one it draws into a transparent layer that
// reaches past the canvas by the filter's extent, blurs the layer and blends it over the canvas.
void draw_with_paint(KeyCanvas& canvas, const Paint& paint,
                     const std::function<void(cairo_t*)>& draw);

// The paint's colour after its colour filter, for solid fills such as text and circles.
Argb filtered_colour(const Paint& paint);

}  // namespace plugin::imaging
