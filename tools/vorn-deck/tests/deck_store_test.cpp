#include "deck_store.hpp"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <set>

#include "temp_folder.hpp"

namespace vorn_deck {
namespace {

namespace json = boost::json;
using test::read_file;
using test::TempFolder;
using test::write_file;

constexpr const char* layout = R"({
  "rows": 2, "columns": 3,
  "keys": [
    {"row": 0, "column": 0, "action": "com.vorn.streamdeck.vault", "settings": {"item": "glimmer"}},
    {"row": 1, "column": 2, "action": "com.vorn.streamdeck.refresh"}
  ]})";

DeckRecord sample_deck() {
    DeckRecord deck = deck_from_layout(layout);
    deck.keys[0].settings["nested"] = json::parse(R"({"a":[1,2.5,null,"ü\"q"],"b":{"c":false}})");
    deck.keys[1].state = 1;
    deck.global_settings =
        json::parse(R"({"tokens":{"vorn-deck-demo":"t0k"},"missing":[],)"
                    R"("vault":{"vault":412,"glimmer":187340},"farmingMode":true})")
            .as_object();
    return deck;
}

TEST(DeckStore, WhatIsSavedIsLoadedAgainWholeAndTheFileIsReplacedNotLeftBeside) {
    TempFolder folder;
    const DeckStore store(folder / "deck.json");
    const DeckRecord saved = sample_deck();
    store.save(saved);
    store.save(saved);  // a second write replaces the first

    std::string problem = "untouched";
    const DeckRecord loaded = store.load("{not the layout}", problem);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(serialize_deck(loaded), serialize_deck(saved));
    EXPECT_EQ(loaded.device_id, saved.device_id);
    ASSERT_EQ(loaded.keys.size(), 2u);
    EXPECT_EQ(loaded.keys[0].settings, saved.keys[0].settings);
    EXPECT_EQ(loaded.keys[1].state, 1);
    EXPECT_EQ(loaded.global_settings, saved.global_settings);
    EXPECT_FALSE(std::filesystem::exists(folder / "deck.json.new"));
    // It holds the pairing tokens: no one but its owner reads it.
    EXPECT_EQ(std::filesystem::status(folder / "deck.json").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(DeckStore, WithoutAStoreTheDeckComesFromTheLayoutWithFreshIds) {
    TempFolder folder;
    std::string problem;
    const DeckRecord deck = DeckStore(folder / "deck.json").load(layout, problem);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(deck.rows, 2);
    EXPECT_EQ(deck.columns, 3);
    ASSERT_EQ(deck.keys.size(), 2u);
    EXPECT_EQ(deck.keys[0].action, "com.vorn.streamdeck.vault");
    EXPECT_EQ(deck.keys[0].settings, json::parse(R"({"item":"glimmer"})"));
    EXPECT_EQ(deck.keys[1].row, 1);
    EXPECT_EQ(deck.keys[1].column, 2);
    EXPECT_TRUE(deck.keys[1].settings.empty());
    EXPECT_TRUE(deck.global_settings.empty());
    const std::set<std::string> ids{deck.device_id, deck.keys[0].context, deck.keys[1].context};
    EXPECT_EQ(ids.size(), 3u);
    for (const auto& id : ids) EXPECT_EQ(id.size(), 32u) << id;
}

TEST(DeckStore, ADamagedStoreIsKeptAsideAndTheDeckStartsAgainFromTheLayout) {
    std::string valid = serialize_deck(sample_deck());
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = valid;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string cases[] = {
        "",
        "not JSON at all",
        "[]",
        valid.substr(0, valid.size() / 2),
        replaced(R"("version":1)", R"("version":2)"),
        replaced(R"("row":1)", R"("row":7)"),                        // off the deck
        replaced(R"("row":1,"column":2)", R"("row":0,"column":0)"),  // on another key
        replaced(R"("state":1)", R"("state":2)"),
        replaced(R"("settings":{"item")", R"("settings":["item")"),
        replaced(R"("globalSettings":)", R"("global":)"),
        replaced(R"("context":")", R"("context":1,"x":")"),
    };
    for (const auto& text : cases) {
        TempFolder folder;
        write_file(folder / "deck.json", text);
        std::string problem;
        const DeckRecord deck = DeckStore(folder / "deck.json").load(layout, problem);
        EXPECT_NE(problem, "") << text;
        EXPECT_EQ(deck.keys.size(), 2u) << text;
        EXPECT_TRUE(deck.global_settings.empty()) << text;
        EXPECT_FALSE(std::filesystem::exists(folder / "deck.json")) << text;
        EXPECT_EQ(read_file(folder / "deck.json.damaged"), text);
    }
}

TEST(DeckStore, LayoutsThatDoNotFitTheDeckAreRefused) {
    const char* layouts[] = {
        R"({"rows":0,"columns":8})",
        R"({"rows":4})",
        R"({"rows":4,"columns":8,"keys":[{"row":4,"column":0,"action":"a.b"}]})",
        R"({"rows":4,"columns":8,"keys":[{"row":0,"column":8,"action":"a.b"}]})",
        R"({"rows":4,"columns":8,"keys":[{"row":0,"column":0,"action":"a.b"},)"
        R"({"row":0,"column":0,"action":"a.c"}]})",
        R"({"rows":4,"columns":8,"keys":[{"row":0,"column":0}]})",
        R"({"rows":4,"columns":8,"keys":[{"row":0,"column":0,"action":"a.b","settings":[]}]})",
        R"({"rows":4,"columns":8,"keys":{}})",
        "rows: 4",
    };
    for (const char* text : layouts) {
        EXPECT_THROW(deck_from_layout(text), std::runtime_error) << text;
    }
}

TEST(DeckStore, AStoreThatCannotBeWrittenIsAnError) {
    TempFolder folder;
    const DeckStore store(folder / "no-such-folder" / "deck.json");
    EXPECT_THROW(store.save(sample_deck()), std::runtime_error);
}

}  // namespace
}  // namespace vorn_deck
