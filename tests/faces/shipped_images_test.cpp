/*
 * Checks the picture files under ./images, both as files and as the shared objects that drawing
 * takes from them. The paths are relative, so the program has to run from the directory that holds
 * images. The first tests decode the files and probe their size, alpha or bytes. The last two go
 * through DrawCaches: one races threads on a fresh set to see that an image is made once, the
 * other measures text with the typeface of a canvas built from the file-wide set.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "codec/image_decode.hpp"
#include "faces/draw_caches.hpp"
#include "faces/key_canvas.hpp"
#include "files/read_file.hpp"
#include "support/image_samples.hpp"
#include "text/text_line.hpp"

namespace {

// What drawing keeps, made for this program as the plugin makes its own at start.
plugin::faces::DrawCaches drawing;

using namespace plugin;

TEST(ShippedImages, EveryBackgroundTheDisplayKeysNameIsASquareKeyImage) {
    const char* paths[] = {
        "./images/vault/Vault.png",
        "./images/vault/Glimmer.png",
        "./images/vault/Dust.png",
        "./images/vault/BrightDust.png",
        "./images/vault/Shards.png",
        "./images/postmaster/postmaster.png",
        "./images/postmaster/spoils.png",
        "./images/postmaster/ascendantShards.png",
        "./images/postmaster/enhancementPrisms.png",
        "./images/max-power/All.png",
        "./images/max-power/Total.png",
        "./images/max-power/Base.png",
        "./images/max-power/Artifact.png",
        "./images/metrics/Vanguard.png",
        "./images/metrics/Gambit.png",
        "./images/metrics/Crucible.png",
        "./images/metrics/Trials.png",
        "./images/metrics/IronBanner.png",
        "./images/metrics/Triumphs.png",
        "./images/metrics/TriumphsActive.png",
        "./images/metrics/Gunsmith.png",
        "./images/shadow.png",
    };
    for (const char* path : paths) {
        // Names the path in a failure, since the ASSERT below leaves the whole test at the first
        // file that does not decode.
        SCOPED_TRACE(path);
        const auto image = codec::decode_image(files::read_file(path));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width(), image->height());
        EXPECT_GE(image->width(), 144);
    }
    // "dust" and "brightDust" show the same picture.
    EXPECT_EQ(files::read_file("./images/vault/Dust.png"),
              files::read_file("./images/vault/BrightDust.png"));
}

TEST(ShippedImages, FramesLetTheIconShowAndTheMarkDecodes) {
    for (const char* frame : {"./images/item/exotic.png", "./images/item/legendary.png"}) {
        const auto image = codec::decode_image(files::read_file(frame));
        ASSERT_TRUE(image);
        const int side = image->width();
        const auto pixels = test::surface_pixels(image->surface());
        std::size_t opaque_border = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const std::uint32_t alpha = pixels[static_cast<std::size_t>(y * side + x)] >> 24;
                // Integer division sets the margin: for a side of 144 it is 14, so the centre is x
                // and y from 14 to 129. A pixel there that is not fully transparent would cover
                // part of the icon.
                const bool centre = x >= side / 10 && x < side - side / 10 && y >= side / 10 &&
                                    y < side - side / 10;
                if (centre) {
                    ASSERT_EQ(alpha, 0u) << x << "," << y;
                }
                // Counts only the top row and the left column, their shared corner once, so at
                // most 2 * side - 1 pixels. Asking for more than side means that one solid edge
                // alone is not enough.
                if (x == 0 || y == 0) opaque_border += alpha == 255;
            }
        EXPECT_GT(opaque_border, static_cast<std::size_t>(side));
    }
    EXPECT_TRUE(codec::decode_image(files::read_file("./images/item/equipped-mark.png")));
}

TEST(ShippedImages, AreMadeOnceForEveryCallerFromTheShippedFiles) {
    using Get = const raster::Image& (faces::ShippedImages::*)();
    // Pairs each file with the getter that must yield its pixels; the member pointer lets one loop
    // body call all four.
    const struct {
        const char* path;
        Get get;
    } files_made[] = {
        {"./images/item/exotic.png", &faces::ShippedImages::exotic_frame},
        {"./images/item/legendary.png", &faces::ShippedImages::legendary_frame},
        {"./images/item/equipped-mark.png", &faces::ShippedImages::equipped_mark},
        {"./images/shadow.png", &faces::ShippedImages::battle_pass_shadow},
    };
    // Caches of their own, so that this test makes every image first, on eight threads at once.
    faces::DrawCaches caches;
    for (const auto& f : files_made) {
        SCOPED_TRACE(f.path);
        std::vector<std::thread> threads;
        // Sized before the threads start, so each thread writes a slot of its own without a lock;
        // the joins come before the slots are read.
        std::vector<const raster::Image*> seen(8);
        for (std::size_t i = 0; i < seen.size(); ++i)
            threads.emplace_back([&, i] { seen[i] = &(caches.shipped.*f.get)(); });
        for (auto& t : threads) t.join();
        for (const auto* image : seen) EXPECT_EQ(image, seen[0]);
        const auto decoded = codec::decode_image(files::read_file(f.path));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(test::surface_pixels(seen[0]->surface()),
                  test::surface_pixels(decoded->surface()));
    }
    // The badge shadow is drawn once too, and is the same whichever caches draw it.
    std::vector<std::thread> threads;
    std::vector<const faces::BadgeShadow*> seen(8);
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = &caches.shipped.badge_shadow(); });
    for (auto& t : threads) t.join();
    for (const auto* shadow : seen) EXPECT_EQ(shadow, seen[0]);
    const faces::BadgeShadow& other = drawing.shipped.badge_shadow();
    // Different addresses show that the checks below compare two separate drawings, not one object
    // with itself.
    EXPECT_NE(&other, seen[0]);
    EXPECT_EQ(other.left, seen[0]->left);
    EXPECT_EQ(other.top, seen[0]->top);
    EXPECT_EQ(test::surface_pixels(other.image.surface()),
              test::surface_pixels(seen[0]->image.surface()));
}

TEST(ShippedImages, TheTypefaceDrawsTheKeyTexts) {
    faces::KeyCanvas canvas = faces::new_item_canvas(drawing);
    for (const char* text : {"1,234,567", "-1,234", "100%", "1810.5"}) {
        const text::TextLine line = text::make_text(text, canvas.typeface, 28);
        // The lower bound catches a line with no glyphs laid out; the upper one is the smallest
        // background width accepted above.
        EXPECT_GT(line.width, 10) << text;
        EXPECT_LT(line.width, 144) << text;
    }
}

}  // namespace
