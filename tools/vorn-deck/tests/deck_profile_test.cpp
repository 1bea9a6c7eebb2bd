// The host side of the bundled profiles: a page's "load the bundled deck" and the plugin's
// switchToProfile put the profile's keys in place of the device's own (the plugin sees those go
// and these come, with the profile's settings), and Undo brings back the player's own keys, the
// same contexts and settings; a switchToProfile the host would not carry out changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "deck_rig.hpp"

namespace vorn_deck {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using test::text;

// The plugin's own manifest, as this build assembled it.
const std::string plugin_manifest = test::read_file(fs::path(VORN_PLUGIN_DIR) / "manifest.json");

// An XL of one row of two keys, as a player may have made it.
constexpr const char* own_xl = R"({"rows": 1, "columns": 2, "keys": [
  {"row": 0, "column": 0, "action": "com.vorn.streamdeck.vault", "settings": {"item": "shards"}},
  {"row": 0, "column": 1, "action": "com.vorn.streamdeck.refresh"}]})";

class DeckProfileTest : public test::DeckRig {
protected:
    DeckProfileTest() : DeckRig(plugin_manifest.c_str(), {{"xl", own_xl}}) {
        test::write_file(plugin_dir() / "manifest.json", plugin_manifest);
        fs::copy(fs::path(VORN_PLUGIN_DIR) / "profiles", plugin_dir() / "profiles");
        plugin_ = registered_plugin();
        page_ = outbox();
        deck_.page_joined(page_);
        frames(*page_);
    }

    // The frames the plugin got since the last call, as "EVENT CONTEXT" lines.
    std::vector<std::string> plugin_got() {
        std::vector<std::string> lines;
        for (const auto& frame : frames(*plugin_)) {
            lines.push_back(text(frame.at("event")) + " " +
                            (frame.contains("context") ? text(frame.at("context")) : ""));
        }
        return lines;
    }
    // The keys of the device shown: "ACTION column,row SETTINGS", sorted.
    std::vector<std::string> keys() const {
        std::vector<std::string> out;
        for (const auto& key : device().keys) {
            out.push_back(key.action + (key.dial() ? " dial " : " ") + std::to_string(key.column) +
                          "," + std::to_string(key.row) + " " + json::serialize(key.settings));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    std::set<std::string> contexts() const {
        std::set<std::string> out;
        for (const auto& key : device().keys) out.insert(key.context);
        return out;
    }
    void switch_to(const std::string& context, const std::string& device_id,
                   const std::string& profile) {
        from_plugin(json::serialize(json::object{{"event", "switchToProfile"},
                                                 {"context", context},
                                                 {"device", device_id},
                                                 {"payload", json::object{{"profile", profile}}}}));
    }

    std::shared_ptr<Outbox> plugin_;
    std::shared_ptr<Outbox> page_;
};

TEST_F(DeckProfileTest, TheBundledDeckTakesThePlaceOfTheKeysAndUndoBringsThemBack) {
    const auto own_keys = keys();
    const auto own_contexts = contexts();
    deck_.page_frame(page_, R"({"type":"loadBundledDeck"})");

    // The profile's 8 x 4 keys: the XL's own size again, so its device goes and comes.
    EXPECT_EQ(device().rows, 4);
    EXPECT_EQ(device().columns, 8);
    const auto loaded = keys();
    EXPECT_NE(std::find(loaded.begin(), loaded.end(),
                        R"(com.vorn.streamdeck.vault 1,0 {"item":"glimmer"})"),
              loaded.end());
    EXPECT_EQ(loaded.size(), 29u);
    const auto got = plugin_got();
    ASSERT_EQ(got.size(), 2 + 1 + 1 + loaded.size());
    EXPECT_EQ(std::set<std::string>({got[0], got[1]}),
              (std::set<std::string>{"willDisappear " + *own_contexts.begin(),
                                     "willDisappear " + *own_contexts.rbegin()}));
    EXPECT_TRUE(got[2].starts_with("deviceDidDisconnect"));
    EXPECT_TRUE(got[3].starts_with("deviceDidConnect"));
    for (std::size_t i = 4; i < got.size(); ++i) {
        EXPECT_TRUE(got[i].starts_with("willAppear ")) << got[i];
        EXPECT_FALSE(own_contexts.contains(got[i].substr(11))) << "a context of the player's own";
    }
    EXPECT_EQ(stored_places().size(), loaded.size());
    const auto news = test::DeckRig::news(*page_, "bundledDeck");
    ASSERT_EQ(news.size(), 1u);
    EXPECT_EQ(news[0].at("undo"), true);
    EXPECT_EQ(news[0].at("keys").as_array().size(), loaded.size());

    // Loaded again and then undone: the player's own keys, not the first load's.
    deck_.page_frame(page_, R"({"type":"loadBundledDeck"})");
    plugin_got();
    deck_.page_frame(page_, R"({"type":"undoBundledDeck"})");
    EXPECT_EQ(keys(), own_keys);
    EXPECT_EQ(contexts(), own_contexts);
    EXPECT_EQ(device().rows, 1);
    EXPECT_EQ(stored_places().size(), 2u);
    const auto back = plugin_got();
    ASSERT_EQ(back.size(), loaded.size() + 1 + 1 + 2);
    EXPECT_TRUE(back[loaded.size()].starts_with("deviceDidDisconnect"));
    EXPECT_EQ(std::set<std::string>({back.end()[-2].substr(11), back.end()[-1].substr(11)}),
              own_contexts);
    // Nothing more to undo.
    frames(*page_);
    deck_.page_frame(page_, R"({"type":"undoBundledDeck"})");
    EXPECT_EQ(text(only(*page_).at("type")), "notice");
    EXPECT_EQ(keys(), own_keys);
}

TEST_F(DeckProfileTest, SwitchToProfileLoadsThePluginsProfileForTheDeviceShownOnly) {
    const auto own_keys = keys();
    const std::string uuid = "PLUGIN1";
    const std::string id = device().id;
    struct Refused {
        std::string context, device, profile;
    };
    for (const auto& [context, device_id, profile] :
         {Refused{"another", id, "profiles/vorn-xl"}, Refused{uuid, "another", "profiles/vorn-xl"},
          Refused{uuid, id, ""}, Refused{uuid, id, "profiles/vorn-plus"},
          Refused{uuid, id, "profiles/nothing"}}) {
        switch_to(context, device_id, profile);
        EXPECT_EQ(keys(), own_keys) << context << " " << device_id << " " << profile;
        EXPECT_EQ(plugin_got(), std::vector<std::string>{}) << profile;
    }
    switch_to(uuid, id, "profiles/vorn-xl");
    EXPECT_EQ(keys().size(), 29u);
    deck_.page_frame(page_, R"({"type":"undoBundledDeck"})");
    EXPECT_EQ(keys(), own_keys);
}

}  // namespace
}  // namespace vorn_deck
