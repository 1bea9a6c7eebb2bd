#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

#include "raster/colour_matrix.hpp"
#include "raster/surface.hpp"

namespace plugin::raster {

// A rectangle in pixels: left, top, right, bottom; origin top left, y downwards.
struct Rect {
    float left = 0, top = 0, right = 0, bottom = 0;
};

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
    void set_alpha(float alpha) {
        const auto a = static_cast<Argb>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
        colour = (colour & 0x00FFFFFF) | a << 24;
    }
};

// An image being composed: an N × N premultiplied ARGB surface and the paint that later draws
// take by default. Belongs to the task that made it.
struct Canvas {
    // N: the surface is N × N pixels.
    int side = 0;
    // The pixels.
    Surface surface;
    // The canvas paint: callers change it for later draws (grey filter, translucent text).
    Paint paint;
};

}  // namespace plugin::raster
