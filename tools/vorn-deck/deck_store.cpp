/*
 * Turns layouts and stored JSON into checked deck records, and writes records back to one file.
 * Both inputs go through the same member readers, which throw an error naming the faulty member,
 * and through one check of places and contexts. What the store holds is then completed to one
 * device for each known model, in the order of the model table, with layouts or empty devices
 * filling the gaps. Loading keeps the two sources apart: a fault in the store's text sets the file
 * aside and starts from the layouts, while a fault in a layout reaches the caller.
 */
#include "deck_store.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>
#include <tuple>
#include <utility>

#include "device_models.hpp"
#include "random_id.hpp"

namespace vorn_deck {
namespace json = boost::json;

namespace {

// Bounds the sides of a model that takes any size, and the indexes of entries, which run from 0 to
// 15. Whether a place is on the actual device is left to check_places.
constexpr int largest_side = 16;

// Marked noreturn so that the readers below can end a branch with it and need no value to return
// there.
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what);
}

// The reference points into `object` and is good only while that object lives and is not changed.
const json::object& object_member(const json::object& object, std::string_view key,
                                  const char* where) {
    const json::value* value = object.if_contains(key);
    if (!value || !value->is_object())
        fail(std::string(where) + ": \"" + std::string(key) + "\" is not an object");
    return value->get_object();
}

// An empty text is refused like a missing one, so no context, action or id read here is blank.
// Callers test for optional members themselves.
std::string text_member(const json::object& object, std::string_view key, const char* where) {
    const json::value* value = object.if_contains(key);
    if (!value || !value->is_string() || value->get_string().empty()) {
        fail(std::string(where) + ": \"" + std::string(key) + "\" is not a text");
    }
    return std::string(value->get_string());
}

// Only a JSON integer passes: 3.0 is parsed as a double and refused, and so is "3". The range is
// checked on the 64-bit value, before the cast to int could cut it down.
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

// Checks that the keys and dials lie on the device, one per place, with distinct contexts.
void check_places(const DeviceRecord& device, std::set<std::string>& contexts) {
    // Places are counted for one device, while `contexts` belongs to the caller and grows over its
    // calls: two devices may both have a key at row 0, column 0, but may not share a context.
    std::set<std::tuple<Controller, int, int>> places;
    for (const auto& key : device.keys) {
        const std::string where = key.dial() ? "dial " + std::to_string(key.column)
                                             : "key at row " + std::to_string(key.row) +
                                                   ", column " + std::to_string(key.column);
        if (!device.has_place(key.controller, key.row, key.column)) {
            fail(where + " lies off the device");
        }
        // The controller is in the tuple because dial 0 and the key at row 0, column 0 have the
        // same numbers.
        if (!places.insert({key.controller, key.row, key.column}).second) {
            fail("two actions on the " + where);
        }
        if (!contexts.insert(key.context).second) fail("two actions share a context");
    }
}

// The reference is to an entry of the constant model table, so it stays good for the whole run.
const DeviceModel& model_named(const std::string& id, const char* where) {
    const DeviceModel* model = find_model(id);
    if (!model) fail(std::string(where) + ": no device model \"" + id + "\"");
    return *model;
}

// A fresh device of `model` of the size its layout gives.
DeviceRecord fresh_device(const DeviceModel& model, int rows, int columns) {
    DeviceRecord device;
    device.model = std::string(model.id);
    // Only a first value when a store is read: parse_device replaces the id and name with the
    // stored ones.
    device.id = random_hex();
    device.name = std::string(model.device_name);
    device.rows = rows;
    device.columns = columns;
    device.dials = model.dials;
    return device;
}

// The rows and columns a layout or store gives a device of `model`: any size for a model that
// takes one, else its own, which may be left out.
std::pair<int, int> size_of(const json::object& object, const DeviceModel& model,
                            const char* where) {
    // Here both members are required, as there is no size to fall back on.
    if (model.any_size) {
        return {int_member(object, "rows", where, 1, largest_side),
                int_member(object, "columns", where, 1, largest_side)};
    }
    for (const auto& [member, size] :
         {std::pair{"rows", model.rows}, std::pair{"columns", model.columns}}) {
        // Low and high are both the model's own size, so the reader only accepts that number: with
        // 2 rows fixed, "rows": 3 fails and a missing "rows" passes.
        if (object.contains(member)) int_member(object, member, where, size, size);
    }
    return {model.rows, model.columns};
}

// The keys and dials of a layout or a store; `stored` reads the store's members (context,
// state) too.
void read_places(const json::object& object, DeviceRecord& device, bool stored) {
    const char* what = stored ? "the store" : "the layout";
    const char* key_where = stored ? "a stored key" : "a layout key";
    const char* dial_where = stored ? "a stored dial" : "a layout dial";
    const auto read = [&](const json::object& entry, Controller controller, const char* where) {
        KeyRecord key;
        key.controller = controller;
        // A stored context must come back unchanged, as it names the key; a layout has none, so
        // each reading of it makes new ones.
        key.context = stored ? text_member(entry, "context", where) : random_hex();
        key.action = text_member(entry, "action", where);
        if (controller == Controller::encoder) {
            // The dial's index goes into the column and the row stays 0, which is what has_place
            // expects of a dial.
            key.column = int_member(entry, "dial", where, 0, largest_side - 1);
        } else {
            key.row = int_member(entry, "row", where, 0, largest_side - 1);
            key.column = int_member(entry, "column", where, 0, largest_side - 1);
        }
        if (stored) {
            // State and settings are required in a store, since stored_device writes both for
            // every entry. In a layout the settings may be missing, which leaves them empty, and
            // the state starts at 0.
            key.state = int_member(entry, "state", where, 0, 1);
            key.settings = object_member(entry, "settings", where);
        } else if (entry.contains("settings")) {
            key.settings = object_member(entry, "settings", where);
        }
        device.keys.push_back(std::move(key));
    };
    for (const auto& [member, controller, where] :
         {std::tuple{"keys", Controller::keypad, key_where},
          std::tuple{"dials", Controller::encoder, dial_where}}) {
        const json::value* list = object.if_contains(member);
        if (!list) {
            // A store without "keys" is faulty, while a layout may leave them out. "dials" may be
            // missing from either, as stored_device writes it only for a device that has dials.
            // Dials listed for a device without any are read here and then refused by
            // check_places.
            if (stored && controller == Controller::keypad) {
                fail(std::string(what) + ": \"keys\" is not an array");
            }
            continue;
        }
        if (!list->is_array()) fail(std::string(what) + ": \"" + member + "\" is not an array");
        for (const json::value& entry : list->get_array()) {
            if (!entry.is_object()) fail(std::string(what) + ": an entry is not an object");
            read(entry.get_object(), controller, where);
        }
    }
}

// The counterpart of read_places with `stored` set: a member added or renamed in one has to follow
// in the other, or the store is refused at the next load.
json::object stored_device(const DeviceRecord& device) {
    json::array keys;
    json::array dials;
    for (const auto& key : device.keys) {
        json::object entry{{"context", key.context}, {"action", key.action}};
        if (key.dial()) {
            entry["dial"] = key.column;
        } else {
            entry["row"] = key.row;
            entry["column"] = key.column;
        }
        entry["state"] = key.state;
        entry["settings"] = key.settings;
        (key.dial() ? dials : keys).push_back(std::move(entry));
    }
    json::object stored{{"model", device.model},     {"id", device.id},
                        {"name", device.name},       {"rows", device.rows},
                        {"columns", device.columns}, {"keys", std::move(keys)}};
    if (device.dials > 0) stored["dials"] = std::move(dials);
    return stored;
}

// The model comes as an argument because the first form of the store names none. Places are not
// checked here; parse_store does that once all devices are read.
DeviceRecord parse_device(const json::object& stored, const std::string& model_id) {
    const DeviceModel& model = model_named(model_id, "the store");
    const auto [rows, columns] = size_of(stored, model, "the device");
    DeviceRecord device = fresh_device(model, rows, columns);
    device.id = text_member(stored, "id", "the device");
    device.name = text_member(stored, "name", "the device");
    read_places(stored, device, true);
    return device;
}

// The devices of `deck` in the order of the models, each model's from `layouts` where the
// store holds none; checked.
DeckRecord completed(DeckRecord deck, const Layouts& layouts) {
    std::vector<DeviceRecord> devices;
    for (const auto& model : device_models) {
        if (DeviceRecord* stored = deck.device_of(model.id)) {
            devices.push_back(std::move(*stored));
            continue;
        }
        const auto layout = layouts.find(model.id);
        // A model with neither a stored device nor a layout gets an empty device of its own size.
        devices.push_back(layout != layouts.end() ? device_from_layout(layout->second)
                                                  : fresh_device(model, model.rows, model.columns));
        // Catches a layout filed under the wrong model. One filed under "plus" that names no model
        // is read as an "xl" and stops here.
        if (devices.back().model != model.id) {
            fail("the layout of the " + std::string(model.id) + " is one of the " +
                 devices.back().model);
        }
    }
    deck.devices = std::move(devices);
    // Checked again although each source was checked alone, because stored and new devices now
    // stand together and contexts must differ across all of them.
    std::set<std::string> contexts;
    for (const auto& device : deck.devices) check_places(device, contexts);
    return deck;
}

// The devices a store holds, each checked, and its global settings.
DeckRecord parse_store(std::string_view text) {
    const json::object store = parse_object(text, "the store");
    const int version = int_member(store, "version", "the store", 1, 2);
    DeckRecord deck;
    if (version == 1) {
        // One device, whose keys lie beside it.
        json::object device = object_member(store, "device", "the store");
        const json::value* keys = store.if_contains("keys");
        if (!keys || !keys->is_array()) fail("the store: \"keys\" is not an array");
        device["keys"] = *keys;
        deck.devices.push_back(parse_device(device, std::string(default_model)));
    } else {
        const json::value* devices = store.if_contains("devices");
        if (!devices || !devices->is_array()) fail("the store: \"devices\" is not an array");
        for (const json::value& entry : devices->get_array()) {
            if (!entry.is_object()) fail("the store: a device is not an object");
            const json::object& device = entry.get_object();
            const std::string model = text_member(device, "model", "a stored device");
            // device_of finds the first match only, so a second device of a model could never be
            // reached.
            if (deck.device_of(model)) fail("the store: two devices of the model " + model);
            deck.devices.push_back(parse_device(device, model));
        }
    }
    deck.global_settings = object_member(store, "globalSettings", "the store");
    // Checked here as well as in `completed`, so that misplaced keys count as a fault of the store
    // and load sets the file aside.
    std::set<std::string> contexts;
    for (const auto& device : deck.devices) check_places(device, contexts);
    return deck;
}

}  // namespace

std::string_view controller_name(Controller controller) {
    return controller == Controller::encoder ? "Encoder" : "Keypad";
}

// The pointer goes into `keys` and is lost when keys are added, removed or replaced; null when no
// key has the context.
KeyRecord* DeviceRecord::find(std::string_view context) {
    for (auto& key : keys) {
        if (key.context == context) return &key;
    }
    return nullptr;
}

const KeyRecord* DeviceRecord::find(std::string_view context) const {
    return const_cast<DeviceRecord*>(this)->find(context);
}

KeyRecord* DeviceRecord::at(Controller controller, int row, int column) {
    for (auto& key : keys) {
        if (key.controller == controller && key.row == row && key.column == column) return &key;
    }
    return nullptr;
}

bool DeviceRecord::has_place(Controller controller, int row, int column) const {
    if (controller == Controller::encoder) return row == 0 && column >= 0 && column < dials;
    return row >= 0 && column >= 0 && row < rows && column < columns;
}

// A default record has no devices, so this throws until `completed` has filled it. The pointer and
// reference it works with go into `devices`.
DeviceRecord& DeckRecord::device() {
    DeviceRecord* shown = device_of(model);
    if (!shown) throw std::logic_error("the deck holds no device of the model " + model);
    return *shown;
}

const DeviceRecord& DeckRecord::device() const {
    return const_cast<DeckRecord*>(this)->device();
}

DeviceRecord* DeckRecord::device_of(std::string_view id) {
    for (auto& device : devices) {
        if (device.model == id) return &device;
    }
    return nullptr;
}

const DeviceRecord* DeckRecord::device_of(std::string_view id) const {
    return const_cast<DeckRecord*>(this)->device_of(id);
}

// Contexts are compared within this one device only; `completed` compares them across devices.
DeviceRecord device_from_layout(std::string_view layout_text) {
    const json::object layout = parse_object(layout_text, "the layout");
    const std::string model_id = layout.contains("model")
                                     ? text_member(layout, "model", "the layout")
                                     : std::string(default_model);
    const DeviceModel& model = model_named(model_id, "the layout");
    const auto [rows, columns] = size_of(layout, model, "the layout");
    DeviceRecord device = fresh_device(model, rows, columns);
    read_places(layout, device, false);
    std::set<std::string> contexts;
    check_places(device, contexts);
    return device;
}

// An empty record has no stored device to offer, so each model comes from its layout or starts
// empty.
DeckRecord deck_from_layouts(const Layouts& layouts) {
    return completed(DeckRecord{}, layouts);
}

std::string serialize_deck(const DeckRecord& deck) {
    json::array devices;
    for (const auto& device : deck.devices) devices.push_back(stored_device(device));
    const json::object store{
        {"version", 2}, {"devices", std::move(devices)}, {"globalSettings", deck.global_settings}};
    return json::serialize(store);
}

// Unlike DeckStore::load, this passes a fault of the text on to the caller and does not fall back
// to the layouts.
DeckRecord parse_deck(std::string_view text, const Layouts& layouts) {
    return completed(parse_store(text), layouts);
}

DeckRecord DeckStore::load(const Layouts& layouts, std::string& problem) const {
    problem.clear();
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) return deck_from_layouts(layouts);
    std::ifstream in(file_, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::optional<DeckRecord> stored;
    try {
        // A file that could not be opened leaves the stream failed with no end reached, and is
        // reported as unreadable here, not as bad JSON from an empty text.
        if (!in.good() && !in.eof()) fail("cannot be read");
        stored = parse_store(text);
    } catch (const std::exception& e) {
        problem = e.what();
    }
    // A fault of a layout is no fault of the store: it goes to the caller.
    if (stored) return completed(std::move(*stored), layouts);
    // Kept for whoever wants to see what went wrong; the deck starts again from the layout.
    auto damaged = file_;
    damaged += ".damaged";
    std::filesystem::rename(file_, damaged, ec);
    return deck_from_layouts(layouts);
}

void DeckStore::save(const DeckRecord& deck) const {
    auto temporary = file_;
    temporary += ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        // The plugin's global settings hold its pairing tokens: the file is for its owner only.
        std::error_code ignored;
        // Done before anything is written, so the tokens are never in a file with wider
        // permissions that this call could narrow. A failure here does not stop the save.
        std::filesystem::permissions(
            temporary, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
            ignored);
        out << serialize_deck(deck);
        // Closing flushes the last bytes, so a full disk shows in the test below, while the old
        // store is still in place.
        out.close();
        if (!out) fail("cannot write " + temporary.string());
    }
    std::error_code ec;
    // The new name only adds a suffix, so both files are in one folder and the rename replaces the
    // store in a single step. If it fails, the old store remains.
    std::filesystem::rename(temporary, file_, ec);
    if (ec) fail("cannot replace " + file_.string() + ": " + ec.message());
}

}  // namespace vorn_deck
