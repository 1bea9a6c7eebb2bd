/*
 * Builds small surfaces from literal pixels, runs the colour matrix or the blur on them in place,
 * and compares the pixels read back with values worked out by hand or from the normal
 * distribution. Pixels are 32-bit words with alpha in the top byte, then red, green and blue, the
 * colours premultiplied by alpha. Comparisons go channel by channel, with a tolerance where
 * rounding or approximation may differ and exactly where it may not.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "raster/colour_matrix.hpp"
#include "raster/gaussian_blur.hpp"
#include "raster/surface.hpp"
#include "support/image_samples.hpp"

namespace {

using namespace plugin;
using raster::Surface;

// `premultiplied` holds the rows top to bottom without padding and needs at least width × height
// entries, since the index is not checked.
Surface surface_of(int width, int height, const std::vector<std::uint32_t>& premultiplied) {
    Surface s = raster::make_surface(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            s->row(y)[x] = premultiplied[static_cast<std::size_t>(y * width + x)];
    return s;
}

// Shift 24 gives alpha, 16 red, 8 green and 0 blue: channel(0x80404000, 16) is 0x40, or 64.
int channel(std::uint32_t p, int shift) {
    return static_cast<int>((p >> shift) & 0xFF);
}

// One step of slack per channel absorbs the rounding of dividing by alpha and multiplying back.
void expect_near_pixel(std::uint32_t got, std::uint32_t want) {
    for (int shift = 0; shift < 32; shift += 8)
        EXPECT_NEAR(channel(got, shift), channel(want, shift), 1)
            << std::hex << "got " << got << " want " << want;
}

TEST(ColourMatrix, AppliesToUnpremultipliedComponentsAndClamps) {
    // Doubles red, sets green to the constant 0.5, keeps blue and alpha.
    const raster::ColourMatrix boost{2, 0, 0, 0, 0,     //
                                     0, 0, 0, 0, 0.5f,  //
                                     0, 0, 1, 0, 0,     //
                                     0, 0, 0, 1, 0};
    // Keeps the colour at half the alpha.
    const raster::ColourMatrix fade{1, 0, 0, 0,    0,  //
                                    0, 1, 0, 0,    0,  //
                                    0, 0, 1, 0,    0,  //
                                    0, 0, 0, 0.5f, 0};
    // In the last case, 0x80404040 is a straight grey of about 128; alpha halves to 64, so the
    // premultiplied grey must drop to 32. Applied to the premultiplied values, the matrix would
    // leave it at 64.
    struct Case {
        const raster::ColourMatrix& matrix;
        std::uint32_t in, want;  // premultiplied
    } cases[] = {
        {raster::GRAYSCALE_MATRIX, 0xFFFF0000, 0xFF363636},  // red: 0.21 × 255
        {raster::GRAYSCALE_MATRIX, 0xFFFFFFFF, 0xFFFFFFFF},
        {raster::GRAYSCALE_MATRIX, 0xFF00FF00, 0xFFB8B8B8},  // green: 0.72 × 255
        // Half-transparent pure green: the grey of the straight colour, premultiplied again.
        {raster::GRAYSCALE_MATRIX, 0x80008000, 0x805C5C5C},
        {raster::GRAYSCALE_MATRIX, 0x00000000, 0x00000000},
        {boost, 0xFFC80A0A, 0xFFFF800A},  // red 200 → 400 clamps to 255
        {boost, 0x80200000, 0x80404000},  // straight red 64 → 128; green 0.5 × alpha
        {fade, 0xFFFFFFFF, 0x80808080},
        {fade, 0x80404040, 0x40202020},
    };
    for (const auto& c : cases) {
        Surface s = surface_of(1, 1, {c.in});
        raster::apply_colour_matrix(*s, c.matrix);
        expect_near_pixel(test::surface_pixels(s.get())[0], c.want);
    }
    // The overload for a single colour must match exactly; black keeps its alpha of 0xE1.
    EXPECT_EQ(raster::apply_colour_matrix(0xFFFF0000u, raster::GRAYSCALE_MATRIX), 0xFF363636u);
    EXPECT_EQ(raster::apply_colour_matrix(0xE1000000u, raster::GRAYSCALE_MATRIX), 0xE1000000u);
}

// The share of a standard normal distribution below x: 0.5 at x = 0, near 1 from x = 3 on.
double normal_cdf(double x) {
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

TEST(GaussianBlur, SpreadsAnEdgeLikeAGaussianOfTheGivenSigma) {
    // An opaque black half-plane from x = 100: blurred, its alpha follows the normal
    // distribution's cumulative curve over the distance from the edge.
    constexpr int width = 200;
    std::vector<std::uint32_t> pixels(width);
    for (int x = 100; x < width; ++x) pixels[static_cast<std::size_t>(x)] = 0xFF000000;
    Surface s = surface_of(width, 1, pixels);
    // Zero vertical sigma: blurred vertically, a single row would fade into the transparency above
    // and below it.
    raster::gaussian_blur(*s, 8, 0);
    const auto out = test::surface_pixels(s.get());
    // Five sigmas either side of the edge; the surface's right end stays 60 pixels away, too far
    // to disturb the curve.
    for (int x = 60; x < 140; ++x) {
        // Measured at the pixel's centre: x = 100 lies 0.5 past the edge, giving about 134.
        const double want = 255 * normal_cdf((x + 0.5 - 100) / 8.0);
        EXPECT_NEAR(channel(out[static_cast<std::size_t>(x)], 24), want, 5) << "x = " << x;
    }
}

TEST(GaussianBlur, TreatsOutsideAsTransparentAndKeepsColour) {
    constexpr int side = 100;
    Surface s = surface_of(side, side, std::vector<std::uint32_t>(side * side, 0xFFFF0000));
    raster::gaussian_blur(*s, 8, 8);
    const auto out = test::surface_pixels(s.get());
    auto at = [&](int x, int y) { return out[static_cast<std::size_t>(y * side + x)]; };
    EXPECT_EQ(channel(at(50, 50), 24), 255);                            // far from every edge
    EXPECT_NEAR(channel(at(50, 0), 24), 255 * normal_cdf(0.5 / 8), 5);  // half faded at an edge
    // Both axes fade at a corner, so the factors multiply: 0.525² × 255 is about 70.
    EXPECT_NEAR(channel(at(0, 0), 24), 255 * std::pow(normal_cdf(0.5 / 8), 2), 5);
    for (const std::uint32_t p : out) {
        ASSERT_EQ(channel(p, 16), channel(p, 24));  // still red: premultiplied red == alpha
        ASSERT_EQ(p & 0xFFFF, 0u);
    }
}

}  // namespace
