#include "codec/png_encode.hpp"

#include <gtest/gtest.h>

#include "codec/data_url.hpp"
#include "codec/image_decode.hpp"
#include "support/image_samples.hpp"

namespace {

using namespace plugin;
using namespace plugin::codec;
using raster::copy_surface;
using raster::make_surface;
using raster::max_surface_side;
using raster::Surface;

TEST(EncodePng, EveryFilterAndLevelGivesBackThePixels) {
    // An opaque photo-like image (every filter predicts something different) and one with every
    // alpha, at odd sizes: the decoder (libspng) must get back exactly what was encoded.
    auto surface_of = [](const test::Pixels& p) {
        const auto image = decode_image(test::png_bytes(p));
        return copy_surface(*image->surface());
    };
    test::Pixels translucent{37, 5, {}};
    for (std::uint32_t i = 0; i < 37 * 5; ++i)
        translucent.argb.push_back((i * 7 % 256) << 24 | (i * 53 % 256) << 16 |
                                   (i * 11 % 256) << 8 | (255 - i % 256));
    const Surface sources[] = {surface_of(test::photo_icon(96)), surface_of(translucent)};
    for (const Surface& source : sources) {
        const auto want = test::surface_pixels(source.get());
        for (PngFilter filter : {PngFilter::none, PngFilter::sub, PngFilter::up, PngFilter::average,
                                 PngFilter::paeth, PngFilter::adaptive})
            for (int level : {0, 1, 6, 12}) {
                const auto png = encode_png(source.get(), PngOptions{level, filter});
                ASSERT_TRUE(png);
                const auto image = decode_image(*png);
                ASSERT_TRUE(image) << static_cast<int>(filter) << " " << level;
                EXPECT_EQ(test::surface_pixels(image->surface()), want)
                    << static_cast<int>(filter) << " " << level;
            }
    }
    // The reused buffers: a smaller image after a larger one is whole and alone.
    const auto big = encode_png(sources[0].get());
    const auto small = encode_png(sources[1].get());
    EXPECT_EQ(test::surface_pixels(decode_image(*small)->surface()),
              test::surface_pixels(sources[1].get()));
    EXPECT_LT(small->size(), big->size());
}

TEST(DataUrl, NoImageForASurfaceThatCannotBeEncoded) {
    // An empty data URL would blank the key; the callers send nothing instead. A surface that
    // could not be made is the one kind the encoder cannot take.
    const Surface none = make_surface(-1, 8);
    ASSERT_EQ(none, nullptr);
    EXPECT_EQ(make_surface(8, max_surface_side + 1), nullptr);
    EXPECT_EQ(encode_png(none.get()), std::nullopt);
    PngEncoders encoders;
    EXPECT_EQ(to_data_url(encoders, none.get()), std::nullopt);
}

}  // namespace
