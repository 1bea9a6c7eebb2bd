// Texts from outside (the web app's power figures, stored by the host) can be of any length and
// any bytes: a line shapes only what a key can show, and never breaks on malformed UTF-8.
#include "text/text_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "faces/draw_caches.hpp"
#include "faces/key_canvas.hpp"
#include "support/image_samples.hpp"
#include "text/utf8_prefix.hpp"

namespace {

// What drawing keeps, made for this program as the plugin makes its own at start.
plugin::faces::DrawCaches drawing;

using namespace plugin;
using namespace plugin::faces;
using namespace plugin::text;
using namespace plugin::raster;

std::string repeated(std::string_view unit, std::size_t bytes) {
    std::string text;
    text.reserve(bytes + unit.size());
    while (text.size() < bytes) text.append(unit);
    return text;
}

// The pixels of `text` drawn centred on a 144-pixel key at `size`.
std::vector<std::uint32_t> drawn(std::string_view text, float size) {
    KeyCanvas canvas = new_canvas(drawing, std::nullopt, std::nullopt, 144);
    const TextLine line = make_text(text, canvas.typeface, size);
    draw_text(canvas, line, center_x(line.width), 120, canvas.paint);
    return test::surface_pixels(canvas.surface.get());
}

TEST(Utf8Prefix, CutsOnlyBetweenCharacters) {
    // Valid characters are written as code points (UTF-8 in the literal), malformed ones as bytes.
    struct Case {
        const char* name;
        std::string text;
        std::size_t count;
        std::string expected;
    } cases[] = {
        {"ascii", "1810.5", 4, "1810"},
        {"shorter than the count", "18", 4, "18"},
        {"none", "18", 0, ""},
        {"two-byte", "\u00E9\u00E9\u00E9", 2, "\u00E9\u00E9"},
        {"three-byte", "\u20AC5", 1, "\u20AC"},
        {"four-byte", "\U0001F600x", 1, "\U0001F600"},
        {"a sequence cut short is one character per byte", std::string("\xE2\x82") + "A", 2,
         "\xE2\x82"},
        {"lone continuation bytes", "\x80\x80\x80\x80", 3, "\x80\x80\x80"},
        {"overlong form", std::string("\xC0\xAF") + "a", 1, "\xC0"},
        {"overlong three-byte form", "\xE0\x80\xAF", 1, "\xE0"},
        {"surrogate", "\xED\xA0\x80", 2, "\xED\xA0"},
        {"over U+10FFFF", "\xF4\x90\x80\x80", 1, "\xF4"},
        {"the largest code point", "\U0010FFFFz", 1, "\U0010FFFF"},
        {"invalid lead bytes", "\xFF\xFE\xF8", 2, "\xFF\xFE"},
        {"a sequence at the end cut short", "ab\xF0\x9F\x98", 3, "ab\xF0"},
        {"NUL is a character", std::string("a\0b", 3), 2, std::string("a\0", 2)},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_prefix(c.text, c.count), c.expected) << c.name;
}

TEST(TextLine, ShapesOnlyTheCharactersAKeyCanShow) {
    // A mebibyte of text costs no more than its first characters, draws exactly like them, and
    // malformed UTF-8 is shaped without failing.
    constexpr std::size_t mib = std::size_t{1} << 20;
    const std::size_t n = max_text_chars;
    struct Case {
        const char* name;
        std::string text;
        std::size_t prefix_bytes;  // the bytes of the first `n` characters
    } cases[] = {
        {"digits", repeated("1810.5", mib), n},
        {"two-byte characters", repeated("\xC3\xA9", mib), 2 * n},
        {"an emoji straddling the cut", std::string(n - 1, '7') + repeated("\xF0\x9F\x98\x80", mib),
         n - 1 + 4},
        {"lone continuation bytes", repeated("\x80", mib), n},
        {"sequences cut short", repeated("\xF0\x9F\x98", mib), n},
        {"overlong forms", repeated("\xC0\xAF", mib), n},
        {"invalid lead bytes", repeated("\xFF", mib), n},
        {"NUL bytes", std::string(mib, '\0'), n},
    };
    KeyCanvas canvas = new_canvas(drawing, std::nullopt, std::nullopt, 144);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TextLine line = make_text(c.text, canvas.typeface, 31);
        EXPECT_LE(line.glyphs, n);
        EXPECT_EQ(drawn(c.text, 31), drawn(std::string_view(c.text).substr(0, c.prefix_bytes), 31));
    }
    // Texts that fit are shaped whole.
    EXPECT_EQ(make_text("1810", canvas.typeface, 31).glyphs, 4u);
    EXPECT_EQ(make_text(std::string(n, '1'), canvas.typeface, 26).glyphs, n);
}

}  // namespace

namespace {

// The text drawn with the canvas paint changed by `change`, at a baseline off the pixel grid.
std::vector<std::uint32_t> drawn_with(std::string_view text, void (*change)(Paint&)) {
    KeyCanvas canvas = new_canvas(drawing, std::nullopt, std::nullopt, 144);
    const TextLine line = make_text(text, canvas.typeface, 28);
    Paint paint = canvas.paint;
    change(paint);
    draw_text(canvas, line, center_x(line.width), 100.4f, paint);
    return test::surface_pixels(canvas.surface.get());
}

double total_alpha(const std::vector<std::uint32_t>& pixels) {
    double sum = 0;
    for (std::uint32_t p : pixels) sum += p >> 24;
    return sum;
}

}  // namespace

TEST(TextLine, MeasuresTheInkAndCentresIt) {
    KeyCanvas canvas = new_canvas(drawing, std::nullopt, std::nullopt, 144);
    const TextLine line = make_text("1,234", canvas.typeface, 28);
    ASSERT_GT(line.width, 40);
    ASSERT_GT(line.height, 15);
    const float x = center_x(line.width), y = 100;
    draw_text(canvas, line, x, y, canvas.paint);

    // The inked pixels span the measured box at the origin plus the box's offset.
    int left = 144, right = 0, top = 144, bottom = 0;
    const auto pixels = test::surface_pixels(canvas.surface.get());
    for (int py = 0; py < 144; ++py)
        for (int px = 0; px < 144; ++px)
            if (pixels[static_cast<std::size_t>(py * 144 + px)] >> 24 > 32) {
                left = std::min(left, px);
                right = std::max(right, px + 1);
                top = std::min(top, py);
                bottom = std::max(bottom, py + 1);
            }
    EXPECT_NEAR((left + right) / 2.0, 72 + line.left, 1.0);
    EXPECT_NEAR(right - left, line.width, 1.5);
    EXPECT_NEAR(top, y + line.top, 1.0);
    EXPECT_NEAR(bottom, y + line.top + line.height, 1.0);
    EXPECT_LT(bottom, y + 8);  // only the comma reaches below the baseline

    // Size scales the box; the box is the ink, not the advance ("1" is narrower than its cell).
    EXPECT_NEAR(make_text("1,234", canvas.typeface, 56).width, 2 * line.width, 1.0);
    EXPECT_LT(make_text("1", canvas.typeface, 28).width,
              make_text("11", canvas.typeface, 28).width / 2);
}

TEST(TextLine, EmptyTextDrawsNothing) {
    KeyCanvas canvas = new_canvas(drawing, std::nullopt, std::nullopt, 144);
    const TextLine empty = make_text("", canvas.typeface, 28);
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, 0);
    draw_text(canvas, empty, center_x(empty.width), 120, canvas.paint);
    for (std::uint32_t p : test::surface_pixels(canvas.surface.get())) ASSERT_EQ(p, 0u);
    // Bytes that are not UTF-8 still give a line and no failure.
    const TextLine broken = make_text("\xff\xfe", canvas.typeface, 28);
    draw_text(canvas, broken, 10, 120, canvas.paint);
}

TEST(TextLine, FilledOutlinesCoverTheInkOfTheKeptMasks) {
    // Text off the canvas paint's fast path is filled from its outline: without anti-aliasing
    // every pixel is all or nothing, set where the smooth masks are (nearly) full and never where
    // they have no ink; blurred, the same ink is spread around the same place.
    const auto smooth = drawn_with("1,234 Vault", [](Paint&) {});
    const auto sharp = drawn_with("1,234 Vault", [](Paint& p) { p.anti_alias = false; });
    const auto blurred = drawn_with("1,234 Vault", [](Paint& p) { p.blur_sigma = 2.0f; });
    ASSERT_GT(total_alpha(smooth), 255.0 * 300);
    std::size_t strays = 0;
    for (std::size_t i = 0; i < smooth.size(); ++i) {
        const std::uint32_t a = sharp[i] >> 24;
        ASSERT_TRUE(a == 0 || a == 255) << "pixel " << i;
        if (smooth[i] >> 24 >= 240) {
            EXPECT_EQ(a, 255u) << "pixel " << i;
        }
        if (smooth[i] >> 24 == 0 && a != 0) ++strays;
    }
    EXPECT_LE(strays, 4u);  // drop-out control may set a pixel beside a thin stem
    EXPECT_NEAR(total_alpha(sharp) / total_alpha(smooth), 1.0, 0.05);

    EXPECT_NEAR(total_alpha(blurred) / total_alpha(smooth), 1.0, 0.03);
    auto centre_row = [](const std::vector<std::uint32_t>& pixels) {
        double weighted = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i)
            weighted += static_cast<double>(i / 144) * (pixels[i] >> 24);
        return weighted / total_alpha(pixels);
    };
    EXPECT_NEAR(centre_row(blurred), centre_row(smooth), 0.5);
}
