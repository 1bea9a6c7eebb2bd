#include "faces/shared_images.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/image_decode.hpp"
#include "support/image_samples.hpp"

namespace {

using namespace plugin;

std::string solid_png(int side, std::uint32_t argb) {
    return test::png_bytes(test::solid(side, side, argb));
}

TEST(DecodeShared, EqualBytesShareOneImageOtherBytesGetTheirOwnAndNoImageIsNull) {
    faces::SharedImages shared;
    const std::string badge = test::png_bytes(test::disc(24));
    const auto first = shared.decode(badge);
    ASSERT_TRUE(first);
    // Equal bytes from another buffer find the same decoded image, with decode_image's pixels.
    EXPECT_EQ(shared.decode(std::string(badge)), first);
    EXPECT_EQ(test::surface_pixels(first->surface()),
              test::surface_pixels(codec::decode_image(badge)->surface()));

    const auto other = shared.decode(solid_png(24, 0xFF123456));
    ASSERT_TRUE(other);
    EXPECT_NE(other, first);
    EXPECT_EQ(test::surface_pixels(other->surface()),
              std::vector<std::uint32_t>(24 * 24, 0xFF123456u));

    EXPECT_FALSE(shared.decode("<html>"));
    EXPECT_FALSE(shared.decode("<html>"));
    EXPECT_FALSE(shared.decode(badge.substr(0, badge.size() / 2)));
}

TEST(DecodeShared, KeepsTheMostRecentlyUsedWithinItsCountAndMemory) {
    faces::SharedImages shared;
    // A full set of images, the first asked for again: the next new image pushes out the second.
    std::vector<std::string> bytes;
    std::vector<std::shared_ptr<const raster::Image>> images;
    for (std::size_t i = 0; i < faces::shared_images_kept; ++i) {
        bytes.push_back(solid_png(8, 0xFF000000u + static_cast<std::uint32_t>(i) + 1));
        images.push_back(shared.decode(bytes.back()));
    }
    EXPECT_EQ(shared.decode(bytes[0]), images[0]);
    ASSERT_TRUE(shared.decode(solid_png(8, 0xFFABCDEF)));
    EXPECT_EQ(shared.decode(bytes[0]), images[0]);
    EXPECT_EQ(shared.decode(bytes[2]), images[2]);
    EXPECT_NE(shared.decode(bytes[1]), images[1]);  // decoded anew

    // Memory: three 200-pixel images fit, a fourth pushes out the oldest; one over the whole
    // budget is decoded every time and pushes out nothing.
    std::vector<std::string> large;
    std::vector<std::shared_ptr<const raster::Image>> decoded;
    for (std::uint32_t i = 0; i < 4; ++i) {
        large.push_back(solid_png(200, 0xFF00FF00u + i));
        decoded.push_back(shared.decode(large.back()));
    }
    EXPECT_NE(shared.decode(large[0]), decoded[0]);
    EXPECT_EQ(shared.decode(large[3]), decoded[3]);
    const std::string huge = solid_png(400, 0xFF0000FF);
    const auto once = shared.decode(huge);
    ASSERT_TRUE(once);
    EXPECT_NE(shared.decode(huge), once);
    EXPECT_EQ(shared.decode(large[3]), decoded[3]);
}

}  // namespace
