#include "faces/key_canvas.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "codec/data_url.hpp"
#include "codec/image_decode.hpp"
#include "codec/png_encode.hpp"
#include "faces/draw_caches.hpp"
#include "files/read_file.hpp"
#include "raster/draw_image.hpp"
#include "support/golden.hpp"
#include "support/image_samples.hpp"
#include "text/text_line.hpp"

namespace {

// What drawing keeps, made for this program as the plugin makes its own at start.
plugin::faces::DrawCaches drawing;

using namespace plugin;
using namespace plugin::codec;
using namespace plugin::faces;
using namespace plugin::raster;
using namespace plugin::text;
using ::testing::ExitedWithCode;

constexpr std::string_view prefix = "data:image/png;base64,";

// The image that a data URL carries.
std::optional<Image> decode_data_url(const std::string& url) {
    if (url.rfind(prefix, 0) != 0) return std::nullopt;
    return decode_image(test::base64_decode(std::string_view(url).substr(prefix.size())));
}

std::uint32_t pixel(const RasterSurface* s, int x, int y) {
    return s->row(y)[x];
}

TEST(DataUrl, OfANewItemCanvasIsATransparent96PixelPng) {
    KeyCanvas canvas = new_item_canvas(drawing);
    const std::string url = to_data_url(drawing.encoders, canvas.surface.get()).value_or("");
    ASSERT_EQ(url.rfind(prefix, 0), 0u);
    EXPECT_EQ(url.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ((url.size() - prefix.size()) % 4, 0u);
    const auto image = decode_data_url(url);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 96);
    EXPECT_EQ(image->height(), 96);
    for (std::uint32_t p : test::surface_pixels(image->surface())) ASSERT_EQ(p, 0u);
}

TEST(DataUrl, CarriesThePixelsOfTheCanvas) {
    // Opaque background, translucent text and a translucent clear: alpha survives the PNG.
    KeyCanvas canvas = new_canvas_from_file(drawing, "./images/max-power/All.png");
    canvas.paint.colour = 0x64FFFFFF;
    draw_text(canvas, make_text("1800", canvas.typeface, 26), 50, 34, canvas.paint);
    KeyCanvas translucent = new_item_canvas(drawing);
    clear_canvas(translucent, 0x40FF8020);
    for (KeyCanvas* c : {&canvas, &translucent}) {
        const auto image =
            decode_data_url(to_data_url(drawing.encoders, c->surface.get()).value_or(""));
        ASSERT_TRUE(image);
        const auto want = test::surface_pixels(c->surface.get());
        const auto got = test::surface_pixels(image->surface());
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i)
            for (int shift = 0; shift < 32; shift += 8)
                ASSERT_NEAR(static_cast<int>((got[i] >> shift) & 0xFF),
                            static_cast<int>((want[i] >> shift) & 0xFF), 1)
                    << "pixel " << i;
    }
}

TEST(EncodePng, RowsReusedFromTheBackgroundDecodeLikeAFullEncode) {
    // Keys on one kept background reuse the compressed rows above their text: texts lower and
    // higher (fewer rows left to reuse), a text in the first rows (none), at the levels and
    // filters a caller may pick. Each must decode to its own pixels, like a full encode.
    struct Case {
        const char* text;
        float y;
    } cases[] = {{"1,234", 124}, {"56", 130}, {"7,890,123", 70}, {"45", 124}, {"8", 20}};
    for (const PngOptions options :
         {PngOptions{}, PngOptions{6, PngFilter::paeth}, PngOptions{1, PngFilter::up}})
        for (const auto& c : cases) {
            KeyCanvas canvas = new_canvas_from_file(drawing, "./images/vault/Vault.png");
            draw_text(canvas, make_text(c.text, canvas.typeface, 28), 30, c.y, canvas.paint);
            const auto png = encode_png(canvas.surface.get(), options);
            ASSERT_TRUE(png) << c.text;
            const auto image = decode_image(*png);
            ASSERT_TRUE(image) << c.text << " " << static_cast<int>(options.filter);
            const Surface plain = copy_surface(*canvas.surface);  // no background noted
            EXPECT_EQ(
                test::surface_pixels(image->surface()),
                test::surface_pixels(decode_image(*encode_png(plain.get(), options))->surface()))
                << c.text << " " << static_cast<int>(options.filter);
        }
}

TEST(NewCanvas, StretchesTheBackgroundOverTheWholeSurface) {
    // A 2 × 2 background on 144 pixels: four sharp quadrants (nearest-neighbour).
    test::Pixels four{2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}};
    KeyCanvas canvas = new_canvas(drawing, std::nullopt, test::png_bytes(four), 144);
    const RasterSurface* s = canvas.surface.get();
    EXPECT_EQ(pixel(s, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(pixel(s, 71, 71), 0xFFFF0000u);
    EXPECT_EQ(pixel(s, 72, 71), 0xFF00FF00u);
    EXPECT_EQ(pixel(s, 71, 72), 0xFF0000FFu);
    EXPECT_EQ(pixel(s, 143, 143), 0xFFFFFFFFu);

    // From a file: the file wins over bytes, and a 144-pixel file lands pixel for pixel.
    KeyCanvas from_file =
        new_canvas(drawing, "./images/vault/Vault.png", test::png_bytes(four), 144);
    const auto file = decode_image(files::read_file("./images/vault/Vault.png"));
    EXPECT_EQ(test::surface_pixels(from_file.surface.get()), test::surface_pixels(file->surface()));
    EXPECT_EQ(from_file.side, 144);
    EXPECT_EQ(from_file.paint.colour, 0xFFFFFFFFu);
    EXPECT_TRUE(from_file.paint.anti_alias);

    // Fetched bytes that are no image leave the background out.
    KeyCanvas no_background = new_canvas(drawing, std::nullopt, std::string("<html>"), 144);
    for (std::uint32_t p : test::surface_pixels(no_background.surface.get())) ASSERT_EQ(p, 0u);
}

TEST(NewCanvas, StopsTheProcessOnABrokenInstallation) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("vorn_canvas_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "broken-font");
    std::ofstream(dir / "garbage.png", std::ios::binary) << "not a png";
    std::ofstream(dir / "broken-font" / "GothamBold.ttf", std::ios::binary) << "not a font";

    EXPECT_EXIT(new_canvas_from_file(drawing, "./images/vault/Missing.png"), ExitedWithCode(1),
                "^no file found");
    EXPECT_EXIT(new_canvas_from_file(drawing, (dir / "garbage.png").string()), ExitedWithCode(1),
                "^failed to decode");
    EXPECT_EXIT(
        {
            if (::chdir(dir.c_str()) == 0) new_item_canvas(drawing);
        },
        ExitedWithCode(1), "^no file found");
    EXPECT_EXIT(
        {
            if (::chdir((dir / "broken-font").c_str()) == 0) new_item_canvas(drawing);
        },
        ExitedWithCode(1), "^failed to load the typeface");
    std::filesystem::remove_all(dir);
}

TEST(NewCanvas, ShowsFilesReplacedSinceTheLastCanvas) {
    // The parsed typeface and the decoded background are kept between canvases; a file rewritten
    // in place or replaced by a rename must still show in the very next key.
    const auto plugin_folder = std::filesystem::current_path();
    const auto dir =
        std::filesystem::temp_directory_path() / ("vorn_replaced_" + std::to_string(::getpid()));
    const std::filesystem::path other_font = "/usr/share/fonts/truetype/lato/Lato-Hairline.ttf";
    ASSERT_TRUE(std::filesystem::exists(other_font));
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(plugin_folder / "GothamBold.ttf", dir / "GothamBold.ttf");
    auto write_background = [&](std::uint32_t argb) {
        std::ofstream(dir / "key.png", std::ios::binary | std::ios::trunc)
            << test::png_bytes(test::solid(144, 144, argb));
    };
    write_background(0xFFFF0000);
    ASSERT_EQ(::chdir(dir.c_str()), 0);

    auto draw = [] {
        KeyCanvas canvas = new_canvas_from_file(drawing, "./key.png");
        draw_text(canvas, make_text("8,888", canvas.typeface, 40), 12, 100, canvas.paint);
        return test::surface_pixels(canvas.surface.get());
    };
    // The text band, where the typeface shows.
    auto text_band = [](const std::vector<std::uint32_t>& pixels) {
        return std::vector<std::uint32_t>(pixels.begin() + 60 * 144, pixels.begin() + 110 * 144);
    };
    const auto first = draw();
    EXPECT_EQ(first[0], 0xFFFF0000u);
    EXPECT_EQ(draw(), first);  // nothing changed: the same pixels

    // Rewritten in place: same inode, same size, a later modification time.
    const auto size_before = std::filesystem::file_size(dir / "key.png");
    write_background(0xFF0000FF);
    EXPECT_EQ(std::filesystem::file_size(dir / "key.png"), size_before);
    std::filesystem::last_write_time(
        dir / "key.png",
        std::filesystem::last_write_time(dir / "key.png") + std::chrono::seconds(2));
    const auto second = draw();
    EXPECT_EQ(second[0], 0xFF0000FFu);

    // Replaced by a rename with another typeface: the text changes, the background stays.
    std::filesystem::copy_file(other_font, dir / "next.ttf");
    std::filesystem::rename(dir / "next.ttf", dir / "GothamBold.ttf");
    const auto third = draw();
    EXPECT_EQ(third[0], 0xFF0000FFu);
    EXPECT_NE(text_band(third), text_band(second));

    // And back: the first typeface draws exactly what it drew before.
    std::filesystem::copy_file(plugin_folder / "GothamBold.ttf", dir / "next.ttf");
    std::filesystem::rename(dir / "next.ttf", dir / "GothamBold.ttf");
    EXPECT_EQ(text_band(draw()), text_band(second));

    ASSERT_EQ(::chdir(plugin_folder.c_str()), 0);
    std::filesystem::remove_all(dir);
}

TEST(ClearCanvas, ReplacesEveryPixelWithoutBlending) {
    KeyCanvas canvas = new_canvas_from_file(drawing, "./images/vault/Vault.png");
    clear_canvas(canvas, 0x80FF0000);
    for (std::uint32_t p : test::surface_pixels(canvas.surface.get())) ASSERT_EQ(p, 0x80800000u);
    clear_canvas(canvas, 0);
    for (std::uint32_t p : test::surface_pixels(canvas.surface.get())) ASSERT_EQ(p, 0u);
}

TEST(CenterX, CentresAWidthOnTheKey) {
    struct Case {
        float width, x;
    } cases[] = {{144, 0}, {0, 72}, {100, 22}, {200, -28}, {31.5f, 56.25f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(center_x(c.width), c.x) << c.width;
}

TEST(DisplayKey, ComposesBackgroundAndTextLikeTheGolden) {
    KeyCanvas canvas = new_canvas_from_file(drawing, "./images/vault/Vault.png");
    const TextLine line = make_text("1,234,567", canvas.typeface, 28);
    draw_text(canvas, line, center_x(line.width), 124, canvas.paint);
    const auto image =
        decode_data_url(to_data_url(drawing.encoders, canvas.surface.get()).value_or(""));
    ASSERT_TRUE(image);
    test::expect_matches_golden(image->surface(), "display_vault");
}

}  // namespace
