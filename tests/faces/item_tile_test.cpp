/*
 * Composes item and loadout tiles from generated PNG layers and checks the resulting data URLs,
 * either against stored goldens or pixel by pixel. The tests share one set of draw caches and the
 * same icon, overlay and element bytes, so two tiles differ only by the layers and flags passed
 * in. The last two flags of an item tile are at-hand and grey mode. For pixel checks, a composed
 * URL goes through pixels_of(), and inside() then picks out the region where a difference is
 * expected.
 */
#include "faces/item_tile.hpp"

#include <gtest/gtest.h>

#include <string>

#include "codec/image_decode.hpp"
#include "faces/draw_caches.hpp"
#include "support/golden.hpp"
#include "support/image_samples.hpp"

namespace {

// What drawing keeps, made for this program as the plugin makes its own at start.
plugin::faces::DrawCaches drawing;

using namespace plugin;
using faces::ItemTile;
using faces::LoadoutTile;

// Encoded on the first call and kept until the program ends, so the reference stays valid across
// tests.
const std::string& icon() {
    static const std::string bytes = test::png_bytes(test::quadrant_icon(96));
    return bytes;
}
const std::string& overlay() {
    static const std::string bytes = test::png_bytes(test::band_overlay(96));
    return bytes;
}
const std::string& element() {
    static const std::string bytes = test::png_bytes(test::disc(24));
    return bytes;
}

// A missing URL and an undecodable image both give an empty vector, so callers must check the size
// before they index.
std::vector<std::uint32_t> pixels_of(const std::optional<std::string>& url) {
    constexpr std::size_t prefix = 22;  // "data:image/png;base64,"
    if (!url) return {};
    const auto image =
        codec::decode_image(test::base64_decode(std::string_view(*url).substr(prefix)));
    if (!image) return {};
    return test::surface_pixels(image->surface());
}

// Index i counts row by row over a 96-pixel-wide tile. A pixel counts as soon as its square
// overlaps the rectangle: with left 68.8 and right 85.8, columns 68 to 85 are inside.
bool inside(std::size_t i, float left, float top, float right, float bottom) {
    const auto x = static_cast<float>(i % 96), y = static_cast<float>(i / 96);
    return x + 1 > left && x < right && y + 1 > top && y < bottom;
}

// Each composition rule against a small golden: layer order (icon, overlay, mark, frame,
// shadow, element), frames, mark, grey mode, badge and shadow.
TEST(ItemTile, ComposesLikeTheGoldens) {
    struct Case {
        const char* golden;
        std::optional<std::string> url;
    } cases[] = {
        {"item_legendary_overlay",
         ItemTile{icon(), overlay(), std::nullopt, false, false, false}.compose(drawing)},
        {"item_exotic_at_hand",
         ItemTile{icon(), std::nullopt, std::nullopt, true, true, false}.compose(drawing)},
        {"item_grey_badge",
         ItemTile{icon(), overlay(), element(), false, false, true}.compose(drawing)},
        {"loadout", LoadoutTile{icon()}.compose(drawing)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        ASSERT_TRUE(c.url);
        const auto image =
            codec::decode_image(test::base64_decode(std::string_view(*c.url).substr(22)));
        ASSERT_TRUE(image);
        test::expect_matches_golden(image->surface(), c.golden);
    }
}

TEST(ItemTile, GreyModeGreysAllButTheElementBadge) {
    const auto grey =
        pixels_of(ItemTile{icon(), overlay(), element(), false, false, true}.compose(drawing));
    ASSERT_EQ(grey.size(), 96u * 96u);
    bool badge_coloured = false;
    for (std::size_t i = 0; i < grey.size(); ++i) {
        const int r = (grey[i] >> 16) & 0xFF, g = (grey[i] >> 8) & 0xFF, b = grey[i] & 0xFF;
        if (inside(i, 68.8f, 68.3f, 85.8f, 85.3f)) {
            // One pixel with red and blue each more than 100 above green is enough, such as 200,
            // 60, 180. The whole box skips the grey check below.
            badge_coloured |= r > g + 100 && b > g + 100;
            continue;
        }
        // Channels may differ by one level: 120, 121, 120 passes and 120, 122, 121 does not.
        ASSERT_LE(std::max({std::abs(r - g), std::abs(g - b), std::abs(r - b)}), 1)
            << "pixel " << i;
    }
    EXPECT_TRUE(badge_coloured);
}

TEST(ItemTile, AnItemAtHandIsInColourAndHasTheMarkOnlyOutsideGreyMode) {
    const auto at_hand_grey_mode =
        ItemTile{icon(), overlay(), std::nullopt, false, true, true}.compose(drawing);
    const auto elsewhere_colour =
        ItemTile{icon(), overlay(), std::nullopt, false, false, false}.compose(drawing);
    EXPECT_EQ(at_hand_grey_mode, elsewhere_colour);  // colour, no mark

    // Differs from the unmarked tile in the at-hand flag alone, so a changed pixel comes from the
    // mark.
    const auto marked =
        pixels_of(ItemTile{icon(), overlay(), std::nullopt, false, true, false}.compose(drawing));
    const auto plain = pixels_of(elsewhere_colour);
    ASSERT_EQ(marked.size(), plain.size());
    std::size_t changed_in_mark = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (inside(i, 10, 65, 31, 86))
            changed_in_mark += marked[i] != plain[i];
        else
            ASSERT_EQ(marked[i], plain[i]) << "pixel " << i;
    }
    // The box covers 21 by 21 pixels, 441 in all. This also fails if both tiles came out empty,
    // when the sizes agree and the loop never runs.
    EXPECT_GT(changed_in_mark, 100u);
}

TEST(ItemTile, BytesThatAreNoImageLeaveTheirLayerOut) {
    const std::string junk = "<html>not found</html>";
    const auto plain =
        ItemTile{icon(), std::nullopt, std::nullopt, true, false, false}.compose(drawing);
    // Without this, two missing results would compare equal below.
    ASSERT_TRUE(plain);
    // No element bytes means no shadow either; undecodable ones likewise.
    EXPECT_EQ((ItemTile{icon(), junk, junk, true, false, false}.compose(drawing)), plain);
    // The extra parentheses keep the commas within the braces from splitting the macro's
    // arguments.
    EXPECT_NE((ItemTile{icon(), std::nullopt, element(), true, false, false}.compose(drawing)),
              plain);
    // Without an icon there is no tile: the key shows no image.
    EXPECT_FALSE((ItemTile{junk, overlay(), element(), true, true, false}.compose(drawing)));
    EXPECT_FALSE((ItemTile{"", std::nullopt, std::nullopt, false, false, false}.compose(drawing)));
    EXPECT_FALSE(LoadoutTile{junk}.compose(drawing));
}

}  // namespace
