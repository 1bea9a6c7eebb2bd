// The battle-pass key draws on the artifact icon, which it decodes once per draw, and on the
// shipped shadow, which the process decodes once.
#include <gtest/gtest.h>
#include <spng.h>

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/json/object.hpp>
#include <filesystem>
#include <memory>
#include <string>

#include "actions/metrics.hpp"
#include "async/report_failure.hpp"
#include "host/companion_queue.hpp"
#include "host/dispatch_link.hpp"
#include "host/host_link.hpp"
#include "net/icon_url.hpp"
#include "net/image_cache.hpp"
#include "support/image_samples.hpp"
#include "support/manual_clock.hpp"
#include "support/temp_dir.hpp"

namespace {
std::atomic<int> png_decodes{0};
}  // namespace

// Counts the PNG decodes of this test program, then decodes with libspng: the link wraps
// libspng's function (--wrap), whether libspng is linked statically or not.
extern "C" int __real_spng_decode_image(spng_ctx* ctx, void* out, size_t len, int fmt, int flags);
extern "C" int __wrap_spng_decode_image(spng_ctx* ctx, void* out, size_t len, int fmt, int flags) {
    ++png_decodes;
    return __real_spng_decode_image(ctx, out, len, fmt, flags);
}

namespace asio = boost::asio;
namespace json = boost::json;
namespace fs = std::filesystem;
using namespace plugin;

namespace {

TEST(MetricsDraw, TheIconIsDecodedOncePerDrawAndTheShadowOnce) {
    // A plugin folder of its own, so that the icon cache in it is this test's.
    test::TempDir folder;
    for (const auto& entry : fs::directory_iterator(VORN_PLUGIN_SOURCE_DIR))
        fs::create_symlink(entry.path(), folder / entry.path().filename());
    struct InFolder {
        fs::path before = fs::current_path();
        explicit InFolder(const fs::path& folder) { fs::current_path(folder); }
        ~InFolder() { fs::current_path(before); }
    } in_folder(folder.path());
    const auto url = net::icon_url(std::string_view("/artifact.png"));
    ASSERT_TRUE(url);
    ASSERT_TRUE(net::image_cache().store(*url, test::png_bytes(test::quadrant_icon(96))));

    asio::io_context io;
    auto commands = std::make_shared<host::CommandQueue>(io.get_executor());
    host::HostLink link{"PLUGIN", commands,
                        std::make_shared<host::CompanionQueue>(io.get_executor()),
                        std::make_shared<test::ManualClock>()};
    host::DispatchLink(link).merge_global_settings(
        json::object{{"metrics", json::object{{"vanguard", 1},
                                              {"gambit", 2},
                                              {"crucible", 3},
                                              {"trials", 4},
                                              {"ironBanner", 5},
                                              {"gunsmith", 6},
                                              {"triumphs", 7},
                                              {"battlePass", 8},
                                              {"artifactIcon", "/artifact.png"}}}});
    // Draws the key "K"; the frame it queued and the decodes it took.
    auto draw = [&](int& decodes) {
        const int before = png_decodes;
        asio::co_spawn(io, actions::draw_metrics_key("K", link, "battlePass"),
                       async::report_failure("draw"));
        io.restart();
        io.run();
        decodes = png_decodes - before;
        return commands->try_pop();
    };
    int decodes = 0;
    const auto first = draw(decodes);
    ASSERT_TRUE(first);
    EXPECT_NE(first->find(R"("event":"setImage")"), std::string::npos);
    EXPECT_EQ(decodes, 2) << "the icon and the shadow, once each";
    const auto second = draw(decodes);
    EXPECT_EQ(decodes, 1) << "the icon only";
    EXPECT_EQ(second, first) << "the kept shadow draws the same face";
}

}  // namespace
