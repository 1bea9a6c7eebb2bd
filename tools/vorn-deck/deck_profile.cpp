// The plugin's bundled profiles on the simulator's devices: loaded from the page or switched to
// by the plugin, and the device's own keys and dials put back.
#include <algorithm>
#include <boost/json/serialize.hpp>
#include <set>
#include <stdexcept>

#include "bundled_profile.hpp"
#include "deck.hpp"
#include "deck_frames.hpp"
#include "device_models.hpp"
#include "random_id.hpp"

namespace vorn_deck {
namespace json = boost::json;
using namespace frames;

namespace {

// The keys and dials of `profile` as new ones of a device of `model`, each with a context of
// its own and the profile's settings. What does not fit the device, or is no action the
// manifest offers on that controller, is left out and named in `left_out`.
std::vector<KeyRecord> profile_keys(const BundledProfile& profile, const PluginManifest& manifest,
                                    const DeviceModel& model, std::vector<std::string>& left_out) {
    std::vector<KeyRecord> keys;
    std::set<std::pair<Controller, std::pair<int, int>>> taken;
    for (const ProfileAction& placed : profile.actions) {
        const std::string where = placed.controller + " " + std::to_string(placed.column) + "," +
                                  std::to_string(placed.row) + " (" + placed.action + ")";
        const bool dial = placed.controller == "Encoder";
        if (!dial && placed.controller != "Keypad") {
            left_out.push_back(where + ": no controller of this device");
            continue;
        }
        const ManifestAction* action = manifest.find(placed.action);
        // An action may be offered on one controller and not the other, so a dial asks for the
        // manifest's encoder part and a key for on_keys.
        if (!action || !(dial ? action->encoder.has_value() : action->on_keys)) {
            left_out.push_back(where + ": the manifest does not offer it there");
            continue;
        }
        // A dial has row 0 and its index as column: on the model with 4 dials, column 3 fits and
        // column 4 does not.
        const bool fits = dial ? placed.row == 0 && placed.column < model.dials
                               : placed.row < model.rows && placed.column < model.columns;
        const Controller controller = dial ? Controller::encoder : Controller::keypad;
        // The controller is part of the place, so dial 0 and the key at row 0, column 0 do not
        // shut each other out. The place is claimed only by an entry that fits, and of two that
        // claim it the first in the profile stays.
        if (!fits || !taken.insert({controller, {placed.row, placed.column}}).second) {
            left_out.push_back(where + ": off the device or on another");
            continue;
        }
        KeyRecord key;
        // A new context each time, so nothing kept under the context of an earlier load applies to
        // this key.
        key.context = random_hex();
        key.action = placed.action;
        key.controller = controller;
        key.row = placed.row;
        key.column = placed.column;
        key.settings = placed.settings;
        keys.push_back(std::move(key));
    }
    return keys;
}

std::string counted(std::size_t n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// Swaps everything on the shown device in a fixed order: the old keys are released and leave while
// the device still holds them, the record is changed and saved, and only then do the new ones
// appear. The keys passed must lie on rows × columns, one to a place, or check_places refuses them
// when a store holding them is read.
void Deck::replace_keys(int rows, int columns, std::vector<KeyRecord> keys) {
    close_inspector();
    // What the pages hold down goes first, as when the host switches profiles mid-press.
    for (auto& [page, held] : pages_) {
        // A copy, because releasing a key may take it out of `held` while the loop runs.
        const auto contexts = held;
        for (const auto& context : contexts) press(page, context, false);
    }
    // Compared before the record changes. An XL laid out as 3 × 5 goes to the profile's 4 × 8 and
    // is connected anew; one already at 4 × 8 only has its keys disappear and appear.
    const bool resized = rows != device().rows || columns != device().columns;
    if (resized) {
        disconnect_device();
    } else {
        for (const auto& key : device().keys) disappear(key);
    }
    // Looks are kept by context, so those of the departing keys would otherwise stay behind. Keys
    // brought back by undo start without their earlier look.
    for (const auto& key : device().keys) looks_.erase(key.context);
    device().keys = std::move(keys);
    device().rows = rows;
    device().columns = columns;
    save();
    if (resized) {
        connect_device();
    } else {
        for (const auto& key : device().keys) appear(key);
    }
}

void Deck::bundled_deck_news(std::string text, bool undo) {
    json::object news = device_view();
    news["type"] = "bundledDeck";
    news["text"] = std::move(text);
    news["undo"] = undo;
    to_pages(news);
}

// Nothing on the device changes until the profile has been read: a failure is logged, told to the
// asking page if there is one, and leaves the deck as it was. `page` is null when the plugin
// asked.
void Deck::load_bundled_deck(const std::shared_ptr<Outbox>& page) {
    const DeviceModel* model = find_model(device().model);
    if (!model) return;
    BundledProfile profile;
    try {
        profile = read_bundled_profile(manifest_.folder, model->type);
    } catch (const std::exception& e) {
        log("host",
            std::string("no bundled deck for the ") + std::string(model->name) + ": " + e.what());
        if (page) {
            page->send(json::serialize(
                json::object{{"type", "notice"},
                             {"text", "The plugin has no bundled deck for the " +
                                          std::string(model->name) + " (" + e.what() + ")."}}));
        }
        return;
    }
    std::vector<std::string> left_out;
    std::vector<KeyRecord> keys = profile_keys(profile, manifest_, *model, left_out);
    for (const auto& fault : left_out) log("host", profile.name + ": left out " + fault);
    // The device's own deck is kept once: loading again keeps what the player had, not the
    // profile loaded before.
    if (!before_profile_.contains(model->id)) {
        // Must come before replace_keys, which overwrites the rows, columns and keys copied here.
        before_profile_.emplace(std::string(model->id),
                                KeptDeck{device().rows, device().columns, device().keys});
    }
    const auto dials = static_cast<std::size_t>(
        std::count_if(keys.begin(), keys.end(), [](const KeyRecord& k) { return k.dial(); }));
    const std::size_t placed = keys.size() - dials;
    replace_keys(model->rows, model->columns, std::move(keys));
    std::string what = counted(placed, "key", "keys");
    if (model->dials > 0) what += " and " + counted(dials, "dial", "dials");
    log("host", "the " + std::string(model->name) + " shows the plugin's profile " + profile.name +
                    " (model " + profile.model + "): " + what);
    bundled_deck_news("The " + std::string(model->name) + " shows the plugin's bundled deck, " +
                          profile.name + ": " + what + ".",
                      true);
}

void Deck::switch_to_profile(const json::object& command) {
    const json::object* payload = object_at(command, "payload");
    // Without a payload the name is empty, and the check below drops the command.
    const std::string_view asked = payload ? text_at(*payload, "profile") : std::string_view{};
    if (text_at(command, "context") != plugin_uuid_ || text_at(command, "device") != device().id ||
        asked.empty()) {
        log("host",
            "dropped switchToProfile: its context must be the plugin's uuid, its device the "
            "one shown, and its payload name a profile");
        return;
    }
    const DeviceModel* model = find_model(device().model);
    if (!model) return;
    std::string name;
    try {
        // Read only for its name, so that a wrong one is refused before the deck is touched;
        // load_bundled_deck reads the profile again.
        name = read_bundled_profile(manifest_.folder, model->type).name;
    } catch (const std::exception& e) {
        log("host", std::string("switchToProfile ") + std::string(asked) + ": " + e.what());
        return;
    }
    if (name != asked) {
        log("host", "switchToProfile: " + std::string(asked) +
                        " is not the plugin's profile for the " + std::string(model->name) + " (" +
                        name + " is)");
        return;
    }
    // The Stream Deck application asks the player before it installs a profile the manifest
    // does not install by itself; the simulator switches at once and offers Undo.
    log("host", "the plugin switches the " + std::string(model->name) + " to its profile " + name +
                    " (the Stream Deck application asks the player first)");
    load_bundled_deck(nullptr);
}

// `page` must be set, unlike in load_bundled_deck, as the notice goes straight to it.
void Deck::undo_bundled_deck(const std::shared_ptr<Outbox>& page) {
    const auto kept = before_profile_.find(device().model);
    if (kept == before_profile_.end()) {
        page->send(json::serialize(json::object{
            {"type", "notice"},
            {"text", "This device shows its own keys: there is no bundled deck to undo."}}));
        return;
    }
    // Moved out first, since erasing destroys the entry. With the entry gone a second undo only
    // gets the notice, and the next load keeps the deck then shown.
    KeptDeck back = std::move(kept->second);
    before_profile_.erase(kept);
    // The kept size may differ from the model's own, so this can connect the device anew; the keys
    // return with their old contexts, settings and states.
    replace_keys(back.rows, back.columns, std::move(back.keys));
    log("host", "the device's own keys and dials are back");
    bundled_deck_news("Your own keys and dials are back.", false);
}

}  // namespace vorn_deck
