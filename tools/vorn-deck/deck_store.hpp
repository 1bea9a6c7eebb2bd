#pragma once

#include <boost/json/object.hpp>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vorn_deck {

// One placed key: the instance the host names by `context` in every event, where it sits,
// what it is, and what the host stores for it.
struct KeyRecord {
    std::string context;
    std::string action;
    int row = 0;
    int column = 0;
    boost::json::object settings;
    int state = 0;
};

// Everything the host keeps across restarts: the device, its keys with their settings and
// states, and the plugin's global settings.
struct DeckRecord {
    std::string device_id;
    std::string device_name = "Vorn deck";
    int rows = 4;
    int columns = 8;
    std::vector<KeyRecord> keys;
    boost::json::object global_settings;

    KeyRecord* find(std::string_view context);
    const KeyRecord* find(std::string_view context) const;
    KeyRecord* at(int row, int column);
};

// A layout file: {"rows": R, "columns": C, "keys": [{"row", "column", "action",
// "settings"?}]}. Makes a fresh record with new random ids for the device and every key.
// Throws std::runtime_error naming the fault when the text is not such a layout, or a key
// lies off the deck or on another key.
DeckRecord deck_from_layout(std::string_view layout_text);

// The store's own form of a record, and back. `parse_deck` throws std::runtime_error for a
// text that is not a store of this form.
std::string serialize_deck(const DeckRecord& deck);
DeckRecord parse_deck(std::string_view text);

// The host's store: one JSON file in the simulator's data folder, written whole after every
// change (into a neighbour file, then renamed over it, so a crash never leaves half a file).
class DeckStore {
public:
    explicit DeckStore(std::filesystem::path file) : file_(std::move(file)) {}

    const std::filesystem::path& file() const { return file_; }

    // The stored record; when there is no store yet, the layout's. A store that cannot be
    // read as a record is moved aside to `<file>.damaged` (replacing an earlier one) and the
    // layout is used; `problem` then tells what was wrong, empty otherwise.
    DeckRecord load(std::string_view layout_text, std::string& problem) const;

    // Writes the record; throws std::runtime_error when the file cannot be written.
    void save(const DeckRecord& deck) const;

private:
    std::filesystem::path file_;
};

}  // namespace vorn_deck
