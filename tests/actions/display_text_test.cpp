// The power figures are texts from the web app, kept by the host and drawn again after every
// restart: a huge one draws like its first characters.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/json/object.hpp>
#include <filesystem>
#include <memory>
#include <string>

#include "actions/max_power.hpp"
#include "host/companion_queue.hpp"
#include "host/dispatch_link.hpp"
#include "host/host_link.hpp"
#include "imaging/text_line.hpp"
#include "support/manual_clock.hpp"

namespace asio = boost::asio;
namespace json = boost::json;
using namespace plugin;

namespace {

// The setImage frame of a power key of `type` drawn with these figures.
std::string power_image(const std::string& type, const std::string& total,
                        const std::string& base) {
    asio::io_context io;
    auto commands = std::make_shared<host::CommandQueue>(io.get_executor());
    host::HostLink link{"PLUGIN", commands,
                        std::make_shared<host::CompanionQueue>(io.get_executor()),
                        std::make_shared<test::ManualClock>()};
    host::DispatchLink(link).merge_global_settings(json::object{
        {"maxPower", json::object{{"total", total}, {"base", base}, {"artifact", 7}}}});
    actions::draw_power_key("K", link, type);
    auto frame = commands->try_pop();
    EXPECT_TRUE(frame) << "no setImage";
    EXPECT_FALSE(commands->try_pop()) << "more than one command";
    return frame.value_or("");
}

TEST(PowerKeyText, AHugeFigureDrawsLikeItsFirstCharacters) {
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(VORN_PLUGIN_SOURCE_DIR);
    const std::string huge = [] {
        std::string s;
        while (s.size() < (std::size_t{1} << 20)) s += "1810.5\xC3\xA9";
        return s;
    }();
    // 64 characters of the unit "1810.5é" (seven characters, eight bytes): nine units and "1".
    static_assert(imaging::max_text_chars == 64);
    std::string head;
    for (int i = 0; i < 9; ++i) head += "1810.5\xC3\xA9";
    head += "1";
    for (const char* type : {"total", "base", "all"}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(power_image(type, huge, huge), power_image(type, head, head));
    }
    std::filesystem::current_path(cwd);
}

}  // namespace
