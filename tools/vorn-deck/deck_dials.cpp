/*
 * Chooses the layout a dial is drawn with, builds the dial's part of the page view, and carries
 * turns, touches and the plugin's dial commands. Commands change the DialLook kept in looks_ under
 * the dial's context; layout_of and add_dial_view read it back and use the manifest where the
 * plugin has set nothing. Layouts are loaded by name and shared by the dials that use them.
 * Commands that alter the look end in key_changed, while turns and touches go to the plugin as
 * events and leave the look alone.
 */
#include <algorithm>
#include <boost/json/serialize.hpp>

#include "deck.hpp"
#include "deck_frames.hpp"

namespace vorn_deck {
namespace json = boost::json;
using namespace frames;

// Loads a layout on first use and answers from layouts_ after that, even when loading gave an
// error, so an edited file is not seen until plugin_registered clears the cache. That clearing
// also ends the life of the returned reference, so it should not be stored.
const DialLayout& Deck::dial_layout(const std::string& name) const {
    auto it = layouts_.find(name);
    if (it == layouts_.end()) {
        it = layouts_.emplace(name, load_dial_layout(manifest_.folder, name)).first;
    }
    return it->second;
}

// The layout named by the plugin's last setFeedbackLayout wins. An action that is unknown or has
// no encoder part in the manifest gets "$X1".
const DialLayout& Deck::layout_of(const KeyRecord& dial) const {
    const auto look = looks_.find(dial.context);
    if (look != looks_.end() && look->second.dial.layout) {
        return dial_layout(*look->second.dial.layout);
    }
    // Until the plugin sets one, the manifest's.
    const ManifestAction* action = manifest_.find(dial.action);
    return dial_layout(action && action->encoder ? action->encoder->layout : "$X1");
}

void Deck::tell_layout_faults(const KeyRecord& dial) {
    const DialLayout& layout = layout_of(dial);
    // insert reports whether the name is new, so the faults of a layout are logged once however
    // many dials share it. plugin_registered clears the set together with the cache, and they are
    // told again.
    if (!told_layouts_.insert(layout.name).second) return;
    const ManifestAction* action = manifest_.find(dial.action);
    const std::string whose =
        "the layout " + layout.name + " of " + (action ? action->name : dial.action);
    if (!layout.error.empty()) log("host", whose + " cannot be drawn: " + layout.error);
    for (const auto& warning : layout.warnings) log("host", whose + ": " + warning);
}

void Deck::add_dial_view(json::object& view, const KeyRecord& dial) const {
    const ManifestAction* action = manifest_.find(dial.action);
    const auto look = looks_.find(dial.context);
    const DialLook* set = look != looks_.end() ? &look->second.dial : nullptr;
    const DialLayout& layout = layout_of(dial);
    std::string title = action ? action->name : dial.action;
    std::string icon;
    if (action) {
        const auto state = static_cast<std::size_t>(dial.state);
        // A state past the end shows the last one: with two states, state 5 gives min(5, 1) and so
        // index 1. This relies on the action having at least one state.
        const ActionState& shown = action->states[std::min(state, action->states.size() - 1)];
        if (shown.title) title = *shown.title;
        icon = shown.image_file;
        // The icon is looked for from the most specific place to the least: the state's image,
        // then the encoder's icon, then the action's own.
        if (icon.empty() && action->encoder) icon = action->encoder->icon_file;
        if (icon.empty()) icon = action->icon_file;
    }
    const std::string background =
        action && action->encoder ? action->encoder->background_file : std::string();
    view["face"] = json::object{
        {"layout", layout.name},
        {"error", layout.error.empty() ? json::value(nullptr) : json::value(layout.error)},
        {"background", background.empty() ? json::value(nullptr) : json::value(background)},
        {"items", face_items(layout, set ? set->feedback : json::object{}, title, icon)}};
    // Descriptions set by the plugin replace the manifest's as a whole here; the two are not
    // merged at this point.
    if (set && set->triggers) {
        view["triggers"] = *set->triggers;
    } else {
        view["triggers"] = action && action->encoder ? action->encoder->triggers : json::object{};
    }
}

json::object Deck::dial_event(std::string_view event, const KeyRecord& dial,
                              json::object payload) const {
    return json::object{{"action", dial.action},
                        {"event", event},
                        {"context", dial.context},
                        {"device", device().id},
                        {"payload", std::move(payload)}};
}

// Sends a turn of ticks steps, signed as the page gave it. A turn of zero, an unknown context, a
// key that is no dial or a dial that is not live sends nothing.
void Deck::rotate(const std::shared_ptr<Outbox>& page, std::string_view context, int ticks) {
    const KeyRecord* dial = device().find(context);
    if (!dial || !dial->dial() || !live(*dial) || ticks == 0) return;
    json::object payload = dial_payload(*dial);
    // The held set is looked up per page, so a dial held down on one page and turned on another
    // reports pressed as false.
    payload["ticks"] = ticks;
    // Turned while this page holds it down.
    payload["pressed"] = pages_[page].contains(dial->context);
    if (!plugin_) log("host", "no plugin connected: the turn goes nowhere");
    to_plugin(dial_event("dialRotate", *dial, std::move(payload)));
}

void Deck::touch(std::string_view context, int x, int y, bool hold) {
    const KeyRecord* dial = device().find(context);
    if (!dial || !dial->dial() || !live(*dial)) return;
    json::object payload = dial_payload(*dial);
    // A tap outside the segment is moved to its nearest edge instead of being dropped: x = -5
    // becomes 0, and x = segment_width becomes segment_width - 1.
    payload["tapPos"] =
        json::array{std::clamp(x, 0, segment_width - 1), std::clamp(y, 0, segment_height - 1)};
    payload["hold"] = hold;
    if (!plugin_) log("host", "no plugin connected: the touch goes nowhere");
    to_plugin(dial_event("touchTap", *dial, std::move(payload)));
}

// Applies one plugin command to a dial; handle_plugin_command has already found the dial and
// picked the events that come here. Branches that return early have changed nothing a page needs
// to draw again, and the others fall through to key_changed.
void Deck::handle_dial_command(std::string_view event, KeyRecord& dial,
                               const json::object* payload) {
    DialLook& look = looks_[dial.context].dial;
    if (event == "setFeedbackLayout") {
        const std::string_view name = payload ? text_at(*payload, "layout") : std::string_view{};
        if (name.empty()) {
            log("host", "dropped setFeedbackLayout without a layout");
            return;
        }
        // A new layout starts without the values set for the one before.
        look.layout = std::string(name);
        look.feedback.clear();
        look.unknown_items.clear();
        tell_layout_faults(dial);
    } else if (event == "setFeedback") {
        if (!payload) {
            log("host", "dropped setFeedback without an object of items");
            return;
        }
        // Values are applied before the names are checked, so an item missing from the layout does
        // not stop the rest of the payload. Each unknown name is logged once for this dial, until
        // a new layout clears unknown_items.
        apply_feedback(look.feedback, *payload);
        const DialLayout& layout = layout_of(dial);
        for (const auto& [key, value] : *payload) {
            const bool in_layout = std::any_of(
                layout.items.begin(), layout.items.end(),
                [&](const json::value& item) { return item.at("key").get_string() == key; });
            if (!in_layout && look.unknown_items.insert(std::string(key)).second) {
                log("host", "setFeedback names the item " + std::string(key) +
                                ", which the layout " + layout.name + " does not have");
            }
        }
    } else if (event == "setTriggerDescription") {
        const ManifestAction* action = manifest_.find(dial.action);
        look.triggers = trigger_descriptions(
            payload ? *payload : json::object{},
            action && action->encoder ? action->encoder->triggers : json::object{});
    } else if (event == "setTitle" || event == "setImage") {
        // On a dial they drive the layout's title and icon items.
        const bool image = event == "setImage";
        // A missing payload or a value that is not text becomes null for the item, so the plugin
        // can send setTitle without a title to take its own back.
        const json::value* value =
            payload ? payload->if_contains(image ? "image" : "title") : nullptr;
        set_item_value(look.feedback, image ? "icon" : "title",
                       value && value->is_string() ? *value : json::value(nullptr));
    } else if (event == "showAlert") {
        to_pages(json::object{{"type", "mark"}, {"context", dial.context}, {"kind", "alert"}});
        return;
    } else if (event == "showOk") {
        log("host", "showOk has no mark on a dial: the host shows nothing");
        return;
    }
    key_changed(dial);
}

}  // namespace vorn_deck
