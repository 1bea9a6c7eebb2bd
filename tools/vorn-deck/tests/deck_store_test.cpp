/*
 * Checks how a deck record goes to disk and comes back, and what takes its place when the file is
 * absent, damaged or of the older form. Tests that touch the disk have a TempFolder of their own
 * and put a DeckStore on a path in it. What they save is sample_deck(), a record made from the
 * layouts and then altered, so that stored values can be told from the layouts' own. A store that
 * load() can't use is reported through its problem argument, while a layout at fault and a failed
 * write throw std::runtime_error.
 */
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

// Names no model and is still taken for the xl, whose size then comes from the text: 2 rows by 3
// columns. The second key has no settings, which must load as an empty object.
constexpr const char* layout = R"({
  "rows": 2, "columns": 3,
  "keys": [
    {"row": 0, "column": 0, "action": "com.vorn.streamdeck.vault", "settings": {"item": "glimmer"}},
    {"row": 1, "column": 2, "action": "com.vorn.streamdeck.refresh"}
  ]})";

// Gives no rows or columns, because the plus has a fixed size of 2 by 4 with four dials. Its key
// at 1,3 is therefore in the last place and dial 3 is the last dial. Key and dials share one list
// in the record: the key is at index 0, the dials at 1 and 2.
constexpr const char* plus_layout = R"({
  "model": "plus",
  "keys": [{"row": 1, "column": 3, "action": "com.vorn.streamdeck.refresh"}],
  "dials": [
    {"dial": 0, "action": "com.vorn.streamdeck.vault", "settings": {"item": "shards"}},
    {"dial": 3, "action": "com.vorn.streamdeck.power"}
  ]})";

// Both models have a layout here; tests that need an absent or faulty one pass a list of their
// own.
const Layouts layouts{{"xl", layout}, {"plus", plus_layout}};

// A load that fell back on the layouts would lose what is altered here and fail the comparison
// with the saved record. The damaged-store test also searches the text of this record for fixed
// pieces, so a change to these values can break its patterns.
DeckRecord sample_deck() {
    DeckRecord deck = deck_from_layouts(layouts);
    auto& keys = deck.device().keys;
    // The raw string keeps the backslash, so JSON reads an escaped quote. Together with the
    // fraction, the null and the letter outside ASCII it tries the writer and the parser on more
    // than plain text.
    keys[0].settings["nested"] = json::parse(R"({"a":[1,2.5,null,"ü\"q"],"b":{"c":false}})");
    keys[1].state = 1;
    // Index 2 is dial 3, as the dials follow the keys.
    deck.device_of("plus")->keys[2].settings["powerType"] = "artifact";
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

    // Starts with some text so that the check below proves load() empties it on success. An empty
    // start would pass even if load() never touched it.
    std::string problem = "untouched";
    // The xl's layout is no JSON and the plus has none, so both devices can only come from the
    // file.
    const DeckRecord loaded = store.load({{"xl", "{not the layout}"}}, problem);
    EXPECT_EQ(problem, "");
    // Equal text covers what serialize_deck() writes. The checks after it read the fields
    // directly, which also catches a value that is missing from both texts.
    EXPECT_EQ(serialize_deck(loaded), serialize_deck(saved));
    EXPECT_EQ(loaded.device().id, saved.device().id);
    const auto& keys = loaded.device().keys;
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].settings, saved.device().keys[0].settings);
    EXPECT_EQ(keys[1].state, 1);
    EXPECT_EQ(loaded.global_settings, saved.global_settings);
    // The dials of the + with their settings, told from its keys.
    const DeviceRecord* plus = loaded.device_of("plus");
    // ASSERT ends the test here, since the lines below would go through a null pointer.
    ASSERT_NE(plus, nullptr);
    EXPECT_EQ(plus->id, saved.device_of("plus")->id);
    ASSERT_EQ(plus->keys.size(), 3u);
    EXPECT_FALSE(plus->keys[0].dial());
    EXPECT_TRUE(plus->keys[1].dial());
    // For a dial, column holds its number: 0 here and 3 for the one after it.
    EXPECT_EQ(plus->keys[1].column, 0);
    EXPECT_EQ(plus->keys[1].settings, json::parse(R"({"item":"shards"})"));
    EXPECT_EQ(plus->keys[2].column, 3);
    EXPECT_EQ(plus->keys[2].settings.at("powerType"), "artifact");
    EXPECT_FALSE(std::filesystem::exists(folder / "deck.json.new"));
    // It holds the pairing tokens: no one but its owner reads it.
    EXPECT_EQ(std::filesystem::status(folder / "deck.json").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// A store that isn't there is a normal start, not a problem to report, so the text stays empty.
TEST(DeckStore, WithoutAStoreTheDeckComesFromTheLayoutWithFreshIds) {
    TempFolder folder;
    std::string problem;
    const DeckRecord deck = DeckStore(folder / "deck.json").load(layouts, problem);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(deck.model, "xl");
    const DeviceRecord& xl = deck.device();
    EXPECT_EQ(xl.rows, 2);
    EXPECT_EQ(xl.columns, 3);
    EXPECT_EQ(xl.dials, 0);
    ASSERT_EQ(xl.keys.size(), 2u);
    EXPECT_EQ(xl.keys[0].action, "com.vorn.streamdeck.vault");
    EXPECT_EQ(xl.keys[0].settings, json::parse(R"({"item":"glimmer"})"));
    EXPECT_EQ(xl.keys[1].row, 1);
    EXPECT_EQ(xl.keys[1].column, 2);
    EXPECT_TRUE(xl.keys[1].settings.empty());
    EXPECT_TRUE(deck.global_settings.empty());
    const DeviceRecord* plus = deck.device_of("plus");
    ASSERT_NE(plus, nullptr);
    EXPECT_EQ(plus->rows, 2);
    EXPECT_EQ(plus->columns, 4);
    EXPECT_EQ(plus->dials, 4);
    EXPECT_EQ(plus->name, "Vorn deck +");
    ASSERT_EQ(plus->keys.size(), 3u);
    const std::set<std::string> ids{xl.id,
                                    xl.keys[0].context,
                                    xl.keys[1].context,
                                    plus->id,
                                    plus->keys[0].context,
                                    plus->keys[1].context,
                                    plus->keys[2].context};
    // A set drops duplicates, so seven entries mean that the 2 device ids, the 2 contexts of the
    // xl and the 3 of the plus all differ.
    EXPECT_EQ(ids.size(), 7u);
    for (const auto& id : ids) EXPECT_EQ(id.size(), 32u) << id;

    // A model without a layout starts empty.
    const DeckRecord bare = DeckStore(folder / "deck.json").load({{"xl", layout}}, problem);
    // This also shows that the load above wrote no store: from a stored deck the plus would have
    // come back with its three entries.
    EXPECT_TRUE(bare.device_of("plus")->keys.empty());
    EXPECT_EQ(bare.device_of("plus")->dials, 4);
}

// A damaged store is turned down as a whole, even where parts of it could still be read. load()
// says why in problem, moves the file to deck.json.damaged and builds the deck from the layouts.
TEST(DeckStore, ADamagedStoreIsKeptAsideAndTheDeckStartsAgainFromTheLayout) {
    std::string valid = serialize_deck(sample_deck());
    // Works on a fresh copy and changes the first match only, so the faults don't add up. The
    // piece must occur in the text: otherwise find() gives npos and replace() throws
    // std::out_of_range. The patterns thus depend on the member order and spacing of
    // serialize_deck().
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = valid;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Some patterns pick their device by its values: "row":1,"column":2 is the xl's refresh key,
    // and "rows":2,"columns":4 can only be the plus, since the xl has three columns.
    const std::string cases[] = {
        "",
        "not JSON at all",
        "[]",
        valid.substr(0, valid.size() / 2),
        replaced(R"("version":2)", R"("version":3)"),
        replaced(R"("row":1)", R"("row":7)"),                        // off the deck
        replaced(R"("row":1,"column":2)", R"("row":0,"column":0)"),  // on another key
        replaced(R"("state":1)", R"("state":2)"),
        replaced(R"("settings":{"item")", R"("settings":["item")"),
        replaced(R"("globalSettings":)", R"("global":)"),
        replaced(R"("context":")", R"("context":1,"x":")"),
        replaced(R"("dial":3)", R"("dial":4)"),                          // off the +
        replaced(R"("dial":3)", R"("dial":0)"),                          // on another dial
        replaced(R"("model":"plus")", R"("model":"xl")"),                // two of one model
        replaced(R"("model":"plus")", R"("model":"mini")"),              // no such model
        replaced(R"("rows":2,"columns":4)", R"("rows":3,"columns":4)"),  // not the +'s size
    };
    // Each case has a new folder, so a file set aside by one can't be met by the next.
    for (const auto& text : cases) {
        TempFolder folder;
        write_file(folder / "deck.json", text);
        std::string problem;
        const DeckRecord deck = DeckStore(folder / "deck.json").load(layouts, problem);
        EXPECT_NE(problem, "") << text;
        EXPECT_EQ(deck.device().keys.size(), 2u) << text;
        // The saved deck has two xl keys as well, so it is the empty global settings that tell a
        // fresh deck from the stored one.
        EXPECT_TRUE(deck.global_settings.empty()) << text;
        EXPECT_FALSE(std::filesystem::exists(folder / "deck.json")) << text;
        EXPECT_EQ(read_file(folder / "deck.json.damaged"), text);
    }
}

// Places count from 0, so row 4 of 4, column 8 of 8 and dial 4 of 4 are each one too far.
TEST(DeckStore, LayoutsThatDoNotFitTheDeckAreRefused) {
    const char* refused[] = {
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
        // The + has its own size and four dials; the XL has none.
        R"({"model":"plus","rows":4,"columns":8})",
        R"({"model":"plus","dials":[{"dial":4,"action":"a.b"}]})",
        R"({"model":"plus","dials":[{"dial":1,"action":"a.b"},{"dial":1,"action":"a.c"}]})",
        R"({"model":"plus","dials":[{"action":"a.b"}]})",
        R"({"model":"plus","dials":{}})",
        R"({"rows":4,"columns":8,"dials":[{"dial":0,"action":"a.b"}]})",
        R"({"model":"mini","rows":2,"columns":3})",
    };
    for (const char* text : refused) {
        // EXPECT_THROW takes derived types too, so a parse error thrown by Boost.JSON, a
        // system_error, would also pass.
        EXPECT_THROW(device_from_layout(text), std::runtime_error) << text;
    }
}

// Version 1 held a single device with its keys beside it at the top level, where version 2 has a
// list of devices that each hold their own.
TEST(DeckStore, AStoreOfTheFormBeforeIsTheXlsAndTheOtherModelsComeFromTheirLayouts) {
    TempFolder folder;
    write_file(folder / "deck.json",
               R"({"version":1,"device":{"id":"D1","name":"Vorn deck","rows":2,"columns":3},)"
               R"("keys":[{"context":"K1","action":"com.vorn.streamdeck.vault","row":0,)"
               R"("column":1,"state":0,"settings":{"item":"vault"}}],"globalSettings":{"g":1}})");
    std::string problem;
    const DeckRecord deck = DeckStore(folder / "deck.json").load(layouts, problem);
    EXPECT_EQ(problem, "");
    // Ids from the older form are kept as they are, though new ones have 32 characters.
    EXPECT_EQ(deck.device().id, "D1");
    ASSERT_EQ(deck.device().keys.size(), 1u);
    EXPECT_EQ(deck.device().keys[0].context, "K1");
    EXPECT_EQ(deck.global_settings, json::parse(R"({"g":1})"));
    EXPECT_EQ(deck.device_of("plus")->keys.size(), 3u);

    // A layout at fault is the caller's to hear of; the store stays as it is.
    EXPECT_THROW(
        DeckStore(folder / "deck.json").load({{"plus", R"({"model":"plus","rows":9})"}}, problem),
        std::runtime_error);
    // The store holds no plus, so its layout is needed, and that one gives 9 rows to a model with
    // 2. The fault is not in the file, which must therefore not be set aside.
    EXPECT_TRUE(std::filesystem::exists(folder / "deck.json"));
    EXPECT_FALSE(std::filesystem::exists(folder / "deck.json.damaged"));
}

// save() does not make the parent folder; the failed write reaches the caller as an exception.
TEST(DeckStore, AStoreThatCannotBeWrittenIsAnError) {
    TempFolder folder;
    const DeckStore store(folder / "no-such-folder" / "deck.json");
    EXPECT_THROW(store.save(sample_deck()), std::runtime_error);
}

}  // namespace
}  // namespace vorn_deck
