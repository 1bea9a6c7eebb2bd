#include "raster/draw_image.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "codec/image_decode.hpp"
#include "raster/colour_matrix.hpp"
#include "support/image_samples.hpp"

namespace {

using namespace plugin;
using namespace plugin::raster;
using codec::decode_image;

// A transparent canvas of `side` pixels.
Canvas blank_canvas(int side) {
    return Canvas{side, make_surface(side, side), Paint{}};
}

std::uint32_t pixel(const RasterSurface* s, int x, int y) {
    return s->row(y)[x];
}

TEST(DrawImage, ScalesNearestNeighbourAndAppliesThePaint) {
    const auto image = decode_image(test::png_bytes({2, 1, {0xFFFF0000, 0xFF0000FF}}));
    ASSERT_TRUE(image);
    Canvas canvas = blank_canvas(40);
    std::fill_n(canvas.surface->data(), canvas.surface->size(), 0xFFFFFFFFu);
    Paint paint;
    draw_image(canvas, *image, Rect{10, 10, 30, 20}, paint);
    const RasterSurface* s = canvas.surface.get();
    EXPECT_EQ(pixel(s, 9, 15), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(s, 10, 10), 0xFFFF0000u);
    EXPECT_EQ(pixel(s, 19, 19), 0xFFFF0000u);  // no blend of the two colours at the seam
    EXPECT_EQ(pixel(s, 20, 19), 0xFF0000FFu);
    EXPECT_EQ(pixel(s, 29, 10), 0xFF0000FFu);
    EXPECT_EQ(pixel(s, 30, 15), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(s, 15, 20), 0xFFFFFFFFu);

    // Half alpha blends over white; the colour filter greys the image.
    paint.set_alpha(0.5f);
    draw_image(canvas, *image, Rect{10, 25, 30, 30}, paint);
    const std::uint32_t half = pixel(s, 12, 27);
    EXPECT_NEAR(static_cast<int>((half >> 8) & 0xFF), 128, 2);  // green: half white
    EXPECT_EQ((half >> 16) & 0xFF, 0xFFu);
    paint.set_alpha(1.0f);
    paint.colour_filter = GRAYSCALE_MATRIX;
    draw_image(canvas, *image, Rect{0, 0, 10, 10}, paint);
    EXPECT_EQ(pixel(s, 2, 2), 0xFF363636u);
}

TEST(DrawImage, EdgesOffThePixelGridAreCoveredInPartOnlyWithAntiAliasing) {
    const auto image = decode_image(test::png_bytes({1, 1, {0xFF000000}}));
    ASSERT_TRUE(image);
    Canvas canvas = blank_canvas(40);
    Paint paint;
    paint.anti_alias = true;
    // Three quarters of column 10 and half of column 20 are inside; rows 5 to 8 whole.
    draw_image(canvas, *image, Rect{10.25f, 5, 20.5f, 9}, paint);
    const RasterSurface* s = canvas.surface.get();
    EXPECT_EQ(pixel(s, 9, 6), 0u);
    EXPECT_NEAR(static_cast<int>(pixel(s, 10, 6) >> 24), 191, 2);
    EXPECT_EQ(pixel(s, 15, 6), 0xFF000000u);
    EXPECT_NEAR(static_cast<int>(pixel(s, 20, 6) >> 24), 128, 2);
    EXPECT_EQ(pixel(s, 21, 6), 0u);
    EXPECT_EQ(pixel(s, 15, 9), 0u);

    // Without anti-aliasing each edge goes to the nearest pixel boundary (halves down).
    paint.anti_alias = false;
    draw_image(canvas, *image, Rect{10.25f, 20, 20.5f, 24}, paint);
    EXPECT_EQ(pixel(s, 9, 21), 0u);
    EXPECT_EQ(pixel(s, 10, 21), 0xFF000000u);
    EXPECT_EQ(pixel(s, 19, 21), 0xFF000000u);
    EXPECT_EQ(pixel(s, 20, 21), 0u);
}

}  // namespace
