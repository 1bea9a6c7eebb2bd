// The power figures are texts from the web app, kept by the host and drawn again after every
// restart: a huge one draws like its first characters.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "actions/max_power.hpp"
#include "faces/draw_caches.hpp"
#include "text/text_line.hpp"

using namespace plugin;

namespace {

// What drawing keeps, made for this program as the plugin makes its own at start.
plugin::faces::DrawCaches drawing;

// The image of a power key of `type` drawn with these figures.
std::string power_image(const std::string& type, const std::string& total,
                        const std::string& base) {
    const auto view = actions::power_type(type);
    EXPECT_TRUE(view);
    auto image = actions::power_image(drawing, actions::MaxPower{total, base, 7}, *view, false);
    EXPECT_TRUE(image) << "no image";
    return image.value_or("");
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
    static_assert(text::max_text_chars == 64);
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
