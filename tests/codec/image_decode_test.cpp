#include "codec/image_decode.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "faces/draw_caches.hpp"
#include "faces/item_tile.hpp"
#include "support/allocation_count.hpp"
#include "support/image_samples.hpp"

namespace {

// What drawing keeps, made for this program as the plugin makes its own at start.
plugin::faces::DrawCaches drawing;

using namespace plugin;
using codec::decode_image;

// Straight ARGB to the premultiplied pixel a decoder should produce.
std::uint32_t premultiplied(std::uint32_t argb) {
    const std::uint32_t a = argb >> 24;
    auto c = [&](int shift) { return (((argb >> shift) & 0xFF) * a + 127) / 255; };
    return a << 24 | c(16) << 16 | c(8) << 8 | c(0);
}

int worst_channel_difference(const std::vector<std::uint32_t>& a,
                             const std::vector<std::uint32_t>& b) {
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            worst = std::max(worst, std::abs(static_cast<int>((a[i] >> shift) & 0xFF) -
                                             static_cast<int>((b[i] >> shift) & 0xFF)));
    return worst;
}

TEST(DecodeImage, DecodesEachFormatToPremultipliedPixels) {
    // Four opaque quadrants, and the same at half alpha; JPEG has no alpha and is lossy.
    test::Pixels icon = test::quadrant_icon(32);
    test::Pixels translucent = test::quadrant_icon(32);
    for (auto& p : translucent.argb) p = (p & 0x00FFFFFF) | 0x80000000;
    struct Case {
        const char* name;
        std::string bytes;
        const test::Pixels& pixels;
        int tolerance;
        int seam;  // pixels this close to a quadrant border are not compared (JPEG blurs them)
    } cases[] = {
        {"png", test::png_bytes(icon), icon, 0, 0},
        {"png with alpha", test::png_bytes(translucent), translucent, 0, 0},
        {"webp lossless with alpha", test::webp_lossless_bytes(translucent), translucent, 0, 0},
        {"jpeg", test::jpeg_bytes(icon), icon, 8, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = decode_image(c.bytes);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width(), 32);
        EXPECT_EQ(image->height(), 32);
        std::vector<std::uint32_t> want, got;
        const auto decoded = test::surface_pixels(image->surface());
        for (std::size_t i = 0; i < decoded.size(); ++i) {
            const int x = static_cast<int>(i % 32), y = static_cast<int>(i / 32);
            if (std::abs(x - 16) < c.seam || std::abs(y - 16) < c.seam) continue;
            want.push_back(premultiplied(c.pixels.argb[i]));
            got.push_back(decoded[i]);
        }
        EXPECT_LE(worst_channel_difference(got, want), c.tolerance);
    }
}

TEST(DecodeImage, RefusesWhatIsNotAWholeImage) {
    const std::string png = test::png_bytes(test::quadrant_icon(16));
    const std::string jpeg = test::jpeg_bytes(test::quadrant_icon(16));
    const std::string webp = test::webp_lossless_bytes(test::quadrant_icon(16));
    const std::string cases[] = {
        "",
        "not an image at all",
        "<html><body>404</body></html>",
        png.substr(0, 8),               // signature only
        png.substr(0, png.size() / 2),  // cut in its data
        webp.substr(0, webp.size() / 2),
        std::string("\xFF\xD8\xFF") + std::string(64, '\x00'),  // a JPEG start, then nothing
        "GIF89a\x01\x00\x01\x00\x00\x00\x00",
    };
    for (const auto& bytes : cases) EXPECT_FALSE(decode_image(bytes)) << bytes.size() << " bytes";
}

// Icons are bounded by what they cost decoded: at most 4096 pixels a side and 2^20 pixels
// (4 MiB). Within that an icon of any shape decodes and draws on its key; beyond it the header
// alone refuses it, before the memory for its pixels is taken.
TEST(DecodeImage, IconsAreBoundedByTheirDecodedSize) {
    constexpr std::uint32_t colour = 0xFF336699;
    struct Format {
        const char* name;
        std::function<std::string(const test::Pixels&)> encode;
        int tolerance;
    } formats[] = {
        {"png", [](const test::Pixels& p) { return test::png_bytes(p); }, 0},
        {"jpeg", [](const test::Pixels& p) { return test::jpeg_bytes(p); }, 4},
        {"webp", [](const test::Pixels& p) { return test::webp_lossless_bytes(p); }, 0},
    };
    struct Size {
        int width, height;
        bool decodes;
    } sizes[] = {
        {1024, 1024, true}, {4096, 8, true},  {8, 4096, true},     {4096, 256, true},
        {4097, 1, false},   {1, 4097, false}, {1025, 1025, false}, {4096, 257, false},
    };
    for (const auto& f : formats) {
        for (const auto& size : sizes) {
            SCOPED_TRACE(std::string(f.name) + " " + std::to_string(size.width) + " x " +
                         std::to_string(size.height));
            const std::string bytes = f.encode(test::solid(size.width, size.height, colour));
            ASSERT_FALSE(bytes.empty());
            std::optional<raster::Image> image;
            std::size_t allocated = 0;
            {
                test::AllocationCount count;
                image = decode_image(bytes);
                allocated = count.bytes();
            }
            if (!size.decodes) {
                EXPECT_FALSE(image);
                EXPECT_LT(allocated, 64u * 1024u);
                continue;
            }
            ASSERT_TRUE(image);
            EXPECT_EQ(image->width(), size.width);
            EXPECT_EQ(image->height(), size.height);
            // A loadout key shows the icon alone, scaled to the key.
            const auto tile = faces::LoadoutTile{bytes}.compose(drawing);
            ASSERT_TRUE(tile);
            const auto drawn = codec::decode_image(test::base64_decode(
                std::string_view(*tile).substr(std::string_view("data:image/png;base64,").size())));
            ASSERT_TRUE(drawn);
            const auto pixels = test::surface_pixels(drawn->surface());
            const std::size_t centre =
                static_cast<std::size_t>(drawn->height() / 2 * drawn->width() + drawn->width() / 2);
            EXPECT_LE(worst_channel_difference({pixels.at(centre)}, {premultiplied(colour)}),
                      f.tolerance);
        }
    }
}

// Sets the big-endian 16-bit value at `at`.
void put16(std::string& s, std::size_t at, std::uint32_t v) {
    s[at] = static_cast<char>(v >> 8);
    s[at + 1] = static_cast<char>(v & 0xFF);
}

std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

TEST(DecodeImage, RefusesHeadersClaimingHugeSizesBeforeAllocating) {
    // Headers that claim huge sizes over a few bytes of data: refused from the header alone
    // (under AddressSanitizer an attempt to allocate gigabytes would abort the test).
    const std::string png = test::png_bytes(test::solid(8, 8, 0xFF000000));
    auto png_claiming = [&png](unsigned side) {
        std::string s = png;
        s[16] = s[17] = s[20] = s[21] = '\x00';
        put16(s, 18, side);                                                   // IHDR width
        put16(s, 22, side);                                                   // IHDR height
        const std::uint32_t crc = crc32(std::string_view(s).substr(12, 17));  // "IHDR" and data
        put16(s, 29, crc >> 16);
        put16(s, 31, crc & 0xFFFF);
        return s;
    };
    EXPECT_TRUE(decode_image(png_claiming(8)));  // the patch itself keeps a valid file
    EXPECT_FALSE(decode_image(png_claiming(0xFFFF)));

    std::string jpeg = test::jpeg_bytes(test::solid(8, 8, 0xFF000000));
    const auto sof = jpeg.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    put16(jpeg, sof + 5, 60000);  // height
    put16(jpeg, sof + 7, 60000);  // width
    EXPECT_FALSE(decode_image(jpeg));
}

}  // namespace
