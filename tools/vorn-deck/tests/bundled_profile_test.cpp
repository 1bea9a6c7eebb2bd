// The simulator reads the plugin's bundled profiles as the host imports them: the built plugin
// folder's profiles hold the keys their description places, and a profile it cannot read is
// refused with the reason.
#include "bundled_profile.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>

#include "temp_folder.hpp"

namespace vorn_deck {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// `text` as the message of what `read` throws; empty when it throws nothing.
template <class Read>
std::string failure(Read read) {
    try {
        read();
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

TEST(BundledProfile, NamesPageFoldersAsTheHostDoes) {
    EXPECT_EQ(page_folder("37aea345-7227-420a-bff0-988d1b05aeaa"), "6VNA6HBI4T10LFWGJ26HM1DEL8Z");
    EXPECT_EQ(page_folder("3A12A5B1-AE7C-2329-D2B6-BE33ADF3BEFD"), "789ABCDEFGHIJKLMNOPQRSTVWKZ");
    for (const char* text : {"", "37aea345-7227-420a-bff0-988d1b05aea", "37aea345-7227-420a-bff0",
                             "37aea345-7227-420a-bff0-988d1b05aeag"}) {
        EXPECT_THROW(page_folder(text), std::invalid_argument) << text;
    }
}

// Every profile of the manifest holds exactly the keys and dials of its description, each with
// its kind and settings.
TEST(BundledProfile, ReadsEachProfileOfThePluginAsItsDescriptionPlacesIt) {
    const json::value description = json::parse(read_file(VORN_PROFILES_FILE));
    const json::object& keys = description.at("keys").as_object();
    for (const json::value& profile : description.at("profiles").as_array()) {
        const auto type = static_cast<int>(profile.at("deviceType").as_int64());
        const BundledProfile read = read_bundled_profile(VORN_PLUGIN_DIR, type);
        SCOPED_TRACE(read.name);
        EXPECT_EQ(read.name, "profiles/" + std::string(profile.at("file").as_string()));
        EXPECT_EQ(read.model, profile.at("model").as_string());
        json::array expected;
        const json::array& rows = profile.at("keypad").as_array();
        const auto place = [&](std::string_view controller, std::size_t column, std::size_t row,
                               const json::value& name) {
            if (name.is_null()) return;
            const json::object& key = keys.at(name.as_string()).as_object();
            const json::value* settings = key.if_contains("settings");
            expected.push_back(json::object{
                {"controller", controller},
                {"column", column},
                {"row", row},
                {"action", "com.vorn.streamdeck." + std::string(key.at("kind").as_string())},
                {"settings", settings ? *settings : json::object{}}});
        };
        for (std::size_t row = 0; row < rows.size(); ++row) {
            const json::array& cells = rows[row].as_array();
            for (std::size_t column = 0; column < cells.size(); ++column) {
                place("Keypad", column, row, cells[column]);
            }
        }
        if (const json::value* dials = profile.as_object().if_contains("dials")) {
            for (std::size_t dial = 0; dial < dials->as_array().size(); ++dial) {
                place("Encoder", dial, 0, dials->as_array()[dial]);
            }
        }
        json::array found;
        for (const ProfileAction& action : read.actions) {
            found.push_back(json::object{{"controller", action.controller},
                                         {"column", action.column},
                                         {"row", action.row},
                                         {"action", action.action},
                                         {"settings", action.settings}});
        }
        // By place; the settings compare as objects, whatever the order of their members.
        const auto sorted = [](json::array list) {
            const auto where = [](const json::value& v) {
                return json::serialize(
                    json::array{v.at("controller"), v.at("column"), v.at("row")});
            };
            std::sort(list.begin(), list.end(), [&](const json::value& a, const json::value& b) {
                return where(a) < where(b);
            });
            return list;
        };
        EXPECT_EQ(sorted(found), sorted(expected));
    }
    EXPECT_NE(failure([] { read_bundled_profile(VORN_PLUGIN_DIR, 5); }).find("no profile"),
              std::string::npos);
}

// A copy of the plugin folder's manifest and one profile, broken as `change` says.
class BrokenProfile : public ::testing::Test {
protected:
    // The XL's profile file after `change`, then what reading it throws.
    std::string read_after(const std::function<void(std::string&)>& change) {
        std::string manifest = read_file(fs::path(VORN_PLUGIN_DIR) / "manifest.json");
        write_file(folder_ / "manifest.json", manifest);
        std::string bytes =
            read_file(fs::path(VORN_PLUGIN_DIR) / "profiles" / "vorn-xl.streamDeckProfile");
        change(bytes);
        write_file(folder_ / "profiles" / "vorn-xl.streamDeckProfile", bytes);
        return failure([&] { read_bundled_profile(folder_.path(), 2); });
    }

    test::TempFolder folder_;
};

TEST_F(BrokenProfile, IsRefusedWithTheReason) {
    EXPECT_EQ(read_after([](std::string&) {}), "");
    // Cut short, in the central directory and before it.
    EXPECT_NE(read_after([](std::string& b) { b.resize(b.size() - 30); }), "");
    EXPECT_NE(read_after([](std::string& b) { b.resize(10); }).find("zip"), std::string::npos);
    // An entry compressed: the method of the first entry of the central directory.
    EXPECT_NE(read_after([](std::string& b) {
                  const auto central = b.find(std::string("PK\x01\x02", 4));
                  b[central + 10] = 8;
              }).find("compressed"),
              std::string::npos);
    // The page's folder named otherwise: the first digit of its name changed in every entry.
    EXPECT_NE(read_after([](std::string& b) {
                  const auto is_folder = [&](std::size_t at) {
                      if (b.size() - at < 28 || b[at + 26] != 'Z' || b[at + 27] != '/')
                          return false;
                      return std::all_of(
                          b.begin() + static_cast<std::ptrdiff_t>(at),
                          b.begin() + static_cast<std::ptrdiff_t>(at + 26),
                          [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'W'); });
                  };
                  for (auto at = b.find("Profiles/"); at != std::string::npos;
                       at = b.find("Profiles/", at + 1)) {
                      if (is_folder(at + 9)) b[at + 9] = b[at + 9] == '0' ? '1' : '0';
                  }
              }).find("has no"),
              std::string::npos);
}

}  // namespace
}  // namespace vorn_deck
