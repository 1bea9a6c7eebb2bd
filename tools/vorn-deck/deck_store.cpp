#include "deck_store.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "random_id.hpp"

namespace vorn_deck {
namespace json = boost::json;

namespace {

constexpr int largest_side = 16;

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what);
}

const json::object& object_member(const json::object& object, std::string_view key,
                                  const char* where) {
    const json::value* value = object.if_contains(key);
    if (!value || !value->is_object())
        fail(std::string(where) + ": \"" + std::string(key) + "\" is not an object");
    return value->get_object();
}

std::string text_member(const json::object& object, std::string_view key, const char* where) {
    const json::value* value = object.if_contains(key);
    if (!value || !value->is_string() || value->get_string().empty()) {
        fail(std::string(where) + ": \"" + std::string(key) + "\" is not a text");
    }
    return std::string(value->get_string());
}

int int_member(const json::object& object, std::string_view key, const char* where, int low,
               int high) {
    const json::value* value = object.if_contains(key);
    if (!value || !value->is_int64() || value->get_int64() < low || value->get_int64() > high) {
        fail(std::string(where) + ": \"" + std::string(key) + "\" is not a whole number from " +
             std::to_string(low) + " to " + std::to_string(high));
    }
    return static_cast<int>(value->get_int64());
}

json::object parse_object(std::string_view text, const char* what) {
    boost::system::error_code ec;
    json::value value = json::parse(text, ec);
    if (ec) fail(std::string(what) + " is not JSON: " + ec.message());
    if (!value.is_object()) fail(std::string(what) + " is not a JSON object");
    return std::move(value.get_object());
}

// Checks that the keys lie on the deck, one per position, with distinct contexts.
void check_keys(const DeckRecord& deck) {
    std::set<std::pair<int, int>> positions;
    std::set<std::string> contexts;
    for (const auto& key : deck.keys) {
        if (key.row >= deck.rows || key.column >= deck.columns) {
            fail("key at row " + std::to_string(key.row) + ", column " +
                 std::to_string(key.column) + " lies off the deck");
        }
        if (!positions.insert({key.row, key.column}).second) {
            fail("two keys at row " + std::to_string(key.row) + ", column " +
                 std::to_string(key.column));
        }
        if (!contexts.insert(key.context).second) fail("two keys share a context");
    }
}

}  // namespace

KeyRecord* DeckRecord::find(std::string_view context) {
    for (auto& key : keys) {
        if (key.context == context) return &key;
    }
    return nullptr;
}

const KeyRecord* DeckRecord::find(std::string_view context) const {
    return const_cast<DeckRecord*>(this)->find(context);
}

KeyRecord* DeckRecord::at(int row, int column) {
    for (auto& key : keys) {
        if (key.row == row && key.column == column) return &key;
    }
    return nullptr;
}

DeckRecord deck_from_layout(std::string_view layout_text) {
    const json::object layout = parse_object(layout_text, "the layout");
    DeckRecord deck;
    deck.device_id = random_hex();
    deck.rows = int_member(layout, "rows", "the layout", 1, largest_side);
    deck.columns = int_member(layout, "columns", "the layout", 1, largest_side);
    if (const json::value* keys = layout.if_contains("keys")) {
        if (!keys->is_array()) fail("the layout: \"keys\" is not an array");
        for (const json::value& entry : keys->get_array()) {
            if (!entry.is_object()) fail("the layout: a key is not an object");
            const json::object& k = entry.get_object();
            KeyRecord key;
            key.context = random_hex();
            key.action = text_member(k, "action", "a layout key");
            key.row = int_member(k, "row", "a layout key", 0, largest_side - 1);
            key.column = int_member(k, "column", "a layout key", 0, largest_side - 1);
            if (k.contains("settings")) key.settings = object_member(k, "settings", "a layout key");
            deck.keys.push_back(std::move(key));
        }
    }
    check_keys(deck);
    return deck;
}

std::string serialize_deck(const DeckRecord& deck) {
    json::array keys;
    for (const auto& key : deck.keys) {
        keys.push_back(json::object{{"context", key.context},
                                    {"action", key.action},
                                    {"row", key.row},
                                    {"column", key.column},
                                    {"state", key.state},
                                    {"settings", key.settings}});
    }
    const json::object store{{"version", 1},
                             {"device", json::object{{"id", deck.device_id},
                                                     {"name", deck.device_name},
                                                     {"rows", deck.rows},
                                                     {"columns", deck.columns}}},
                             {"keys", std::move(keys)},
                             {"globalSettings", deck.global_settings}};
    return json::serialize(store);
}

DeckRecord parse_deck(std::string_view text) {
    const json::object store = parse_object(text, "the store");
    if (int_member(store, "version", "the store", 1, 1) != 1) fail("the store: unknown version");
    const json::object& device = object_member(store, "device", "the store");
    DeckRecord deck;
    deck.device_id = text_member(device, "id", "the device");
    deck.device_name = text_member(device, "name", "the device");
    deck.rows = int_member(device, "rows", "the device", 1, largest_side);
    deck.columns = int_member(device, "columns", "the device", 1, largest_side);
    const json::value* keys = store.if_contains("keys");
    if (!keys || !keys->is_array()) fail("the store: \"keys\" is not an array");
    for (const json::value& entry : keys->get_array()) {
        if (!entry.is_object()) fail("the store: a key is not an object");
        const json::object& k = entry.get_object();
        KeyRecord key;
        key.context = text_member(k, "context", "a stored key");
        key.action = text_member(k, "action", "a stored key");
        key.row = int_member(k, "row", "a stored key", 0, largest_side - 1);
        key.column = int_member(k, "column", "a stored key", 0, largest_side - 1);
        key.state = int_member(k, "state", "a stored key", 0, 1);
        key.settings = object_member(k, "settings", "a stored key");
        deck.keys.push_back(std::move(key));
    }
    deck.global_settings = object_member(store, "globalSettings", "the store");
    check_keys(deck);
    return deck;
}

DeckRecord DeckStore::load(std::string_view layout_text, std::string& problem) const {
    problem.clear();
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) return deck_from_layout(layout_text);
    std::ifstream in(file_, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        if (!in.good() && !in.eof()) fail("cannot be read");
        return parse_deck(text);
    } catch (const std::exception& e) {
        problem = e.what();
    }
    // Kept for whoever wants to see what went wrong; the deck starts again from the layout.
    auto damaged = file_;
    damaged += ".damaged";
    std::filesystem::rename(file_, damaged, ec);
    return deck_from_layout(layout_text);
}

void DeckStore::save(const DeckRecord& deck) const {
    auto temporary = file_;
    temporary += ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        // The plugin's global settings hold its pairing tokens: the file is for its owner only.
        std::error_code ignored;
        std::filesystem::permissions(
            temporary, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
            ignored);
        out << serialize_deck(deck);
        out.close();
        if (!out) fail("cannot write " + temporary.string());
    }
    std::error_code ec;
    std::filesystem::rename(temporary, file_, ec);
    if (ec) fail("cannot replace " + file_.string() + ": " + ec.message());
}

}  // namespace vorn_deck
