#pragma once

#include <array>

#include "raster/surface.hpp"

namespace plugin::raster {

// A 4 × 5 colour matrix, row-major: rows give output red, green, blue and alpha; columns take
// input red, green, blue, alpha and a constant. Components and constants are in the range 0 to 1.
using ColourMatrix = std::array<float, 20>;

// Turns every pixel into the grey of its luminance and keeps its alpha. A constant of the
// program, made at compile time; read from any thread.
inline constexpr ColourMatrix GRAYSCALE_MATRIX{
    0.21f, 0.72f, 0.07f, 0.0f, 0.0f,  //
    0.21f, 0.72f, 0.07f, 0.0f, 0.0f,  //
    0.21f, 0.72f, 0.07f, 0.0f, 0.0f,  //
    0.0f,  0.0f,  0.0f,  1.0f, 0.0f,  //
};

// Applies `matrix` in place to every pixel of `surface`, as a colour filter does:
// on unpremultiplied components, results clamped to 0..1, then premultiplied again.
void apply_colour_matrix(RasterSurface& surface, const ColourMatrix& matrix);

// `colour` passed through `matrix` the same way.
Argb apply_colour_matrix(Argb colour, const ColourMatrix& matrix);

}  // namespace plugin::raster
