// The battle-pass key draws on the artifact icon, which it decodes once per draw, and on the
// shipped shadow, which the process decodes once.
#include <gtest/gtest.h>
#include <spng.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "actions/metrics.hpp"
#include "faces/draw_caches.hpp"
#include "support/image_samples.hpp"

namespace {

// What drawing keeps, made for this program as the plugin makes its own at start.
plugin::faces::DrawCaches drawing;
std::atomic<int> png_decodes{0};
}  // namespace

// Counts the PNG decodes of this test program, then decodes with libspng: the link wraps
// libspng's function (--wrap), whether libspng is linked statically or not.
extern "C" int __real_spng_decode_image(spng_ctx* ctx, void* out, size_t len, int fmt, int flags);
extern "C" int __wrap_spng_decode_image(spng_ctx* ctx, void* out, size_t len, int fmt, int flags) {
    ++png_decodes;
    return __real_spng_decode_image(ctx, out, len, fmt, flags);
}

namespace fs = std::filesystem;
using namespace plugin;

namespace {

TEST(MetricsDraw, TheIconIsDecodedOncePerDrawAndTheShadowOnce) {
    struct InFolder {
        fs::path before = fs::current_path();
        InFolder() { fs::current_path(VORN_PLUGIN_SOURCE_DIR); }
        ~InFolder() { fs::current_path(before); }
    } in_folder;
    const std::string icon = test::png_bytes(test::quadrant_icon(96));
    // Draws the key; the image and the decodes it took.
    auto draw = [&](int& decodes) {
        const int before = png_decodes;
        auto image = actions::battle_pass_image(drawing, icon, 8, false);
        decodes = png_decodes - before;
        return image;
    };
    int decodes = 0;
    const auto first = draw(decodes);
    ASSERT_TRUE(first);
    EXPECT_EQ(decodes, 2) << "the icon and the shadow, once each";
    const auto second = draw(decodes);
    EXPECT_EQ(decodes, 1) << "the icon only";
    EXPECT_EQ(second, first) << "the kept shadow draws the same face";
}

}  // namespace
