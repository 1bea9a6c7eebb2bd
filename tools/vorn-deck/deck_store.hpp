#pragma once

#include <boost/json/object.hpp>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vorn_deck {

// Where an action sits: on a key, or on a dial (with its segment of the touch strip).
enum class Controller { keypad, encoder };

// The host's name of a controller in payloads and manifests: "Keypad" or "Encoder".
std::string_view controller_name(Controller controller);

// One placed action, on a key or a dial: the instance the host names by `context` in every
// event, where it sits, what it is, and what the host stores for it.
struct KeyRecord {
    std::string context;
    std::string action;
    Controller controller = Controller::keypad;
    int row = 0;     // a dial's is 0
    int column = 0;  // a dial's is its index, from the left
    boost::json::object settings;
    int state = 0;

    bool dial() const { return controller == Controller::encoder; }
};

// One device of a model (device_models), with its keys and dials.
struct DeviceRecord {
    std::string model = "xl";
    std::string id;
    std::string name = "Vorn deck";
    int rows = 4;
    int columns = 8;
    int dials = 0;
    std::vector<KeyRecord> keys;  // its keys and its dials

    KeyRecord* find(std::string_view context);
    const KeyRecord* find(std::string_view context) const;
    // What sits at a place of a controller: a key's row and column, a dial's index as column.
    KeyRecord* at(Controller controller, int row, int column);
    // Whether that place is on this device.
    bool has_place(Controller controller, int row, int column) const;
};

// Everything the host keeps across restarts: one device per model, each with its keys, dials,
// their settings and states; which device is shown (the one the plugin sees); and the plugin's
// global settings.
struct DeckRecord {
    std::vector<DeviceRecord> devices;  // in the order of device_models
    std::string model = "xl";
    boost::json::object global_settings;

    // The device shown. A record always holds one device of every model.
    DeviceRecord& device();
    const DeviceRecord& device() const;
    DeviceRecord* device_of(std::string_view model);
    const DeviceRecord* device_of(std::string_view model) const;
};

// The first layout of each model, by model id.
using Layouts = std::map<std::string, std::string, std::less<>>;

// A layout file: {"model"?, "rows", "columns", "keys": [{"row", "column", "action",
// "settings"?}], "dials"?: [{"dial", "action", "settings"?}]}. The model is "xl" unless named;
// a model of fixed size takes only its own rows and columns (they may be left out). Makes a
// fresh device with new random ids for it and every key and dial. Throws std::runtime_error
// naming the fault when the text is not such a layout, or a key or dial lies off the device
// or on another.
DeviceRecord device_from_layout(std::string_view layout_text);

// A fresh record with one device of every model, each from its layout in `layouts` (empty for
// a model without one), showing the default model.
DeckRecord deck_from_layouts(const Layouts& layouts);

// The store's own form of a record, and back. `parse_deck` reads the current form and the
// one before (a single device, which is the XL's) and throws std::runtime_error for a text
// that is neither; the models it does not hold come from `layouts`.
std::string serialize_deck(const DeckRecord& deck);
DeckRecord parse_deck(std::string_view text, const Layouts& layouts);

// The host's store: one JSON file in the simulator's data folder, written whole after every
// change (into a neighbour file, then renamed over it, so a crash never leaves half a file).
class DeckStore {
public:
    explicit DeckStore(std::filesystem::path file) : file_(std::move(file)) {}

    const std::filesystem::path& file() const { return file_; }

    // The stored record; when there is no store yet, the layouts'. A store that cannot be
    // read as a record is moved aside to `<file>.damaged` (replacing an earlier one) and the
    // layouts are used; `problem` then tells what was wrong, empty otherwise.
    DeckRecord load(const Layouts& layouts, std::string& problem) const;

    // Writes the record; throws std::runtime_error when the file cannot be written.
    void save(const DeckRecord& deck) const;

private:
    std::filesystem::path file_;
};

}  // namespace vorn_deck
