#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "codec/data_url.hpp"
#include "faces/draw_caches.hpp"
#include "faces/item_tile.hpp"
#include "faces/key_canvas.hpp"
#include "support/image_samples.hpp"
#include "text/text_line.hpp"

namespace {

// What drawing keeps, made for this program as the plugin makes its own at start.
plugin::faces::DrawCaches drawing;

using namespace plugin;

std::string display_key(const std::string& text) {
    faces::KeyCanvas canvas = faces::new_canvas_from_file(drawing, "./images/metrics/Gunsmith.png");
    const text::TextLine line = text::make_text(text, canvas.typeface, 28);
    text::draw_text(canvas, line, faces::center_x(line.width), 120, canvas.paint);
    return codec::to_data_url(drawing.encoders, canvas.surface.get()).value_or("");
}

// Event tasks compose keys on several threads at once: they share the typeface library, the
// parsed faces (lent to one canvas at a time), the decoded backgrounds, frames and badge shadow,
// the shipped file buffers and the constants, and every thread gets the image it would get
// alone.
TEST(ImageryConcurrency, CompositionsOnSeveralThreadsMatchTheirLoneResults) {
    const std::string icon = test::png_bytes(test::quadrant_icon(96));
    const std::string element = test::png_bytes(test::disc(24));
    const faces::ItemTile tile{icon, std::nullopt, element, true, false, true};
    const auto tile_alone = tile.compose(drawing);
    const std::string key_alone = display_key("1,234,567");
    ASSERT_TRUE(tile_alone);

    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (std::size_t t = 0; t < mismatches.size(); ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                mismatches[t] += tile.compose(drawing) != tile_alone;
                mismatches[t] += display_key("1,234,567") != key_alone;
            }
        });
    for (auto& thread : threads) thread.join();
    for (int m : mismatches) EXPECT_EQ(m, 0);
}

}  // namespace
