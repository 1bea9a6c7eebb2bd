/*
 * Follows the plugin's connection and carries out the commands it sends. plugin_starting sets the
 * uuid of the coming process and ends the old connection, plugin_registered accepts the new one
 * and shows it the device, and plugin_closed drops what the plugin had drawn. Commands about the
 * plugin as a whole are answered first; the rest need a key of the current device, and drawing
 * commands for a dial go on to handle_dial_command. Changes are stored in the key record or in
 * looks_ before the pages or the inspector hear of them.
 */
#include <boost/json/serialize.hpp>

#include "deck.hpp"
#include "deck_frames.hpp"

namespace vorn_deck {
namespace json = boost::json;
using namespace frames;

void Deck::plugin_starting(std::string uuid) {
    plugin_uuid_ = std::move(uuid);
    // A connection of the process before is over, whether or not its end has been read yet.
    if (auto stale = plugin_) {
        stale->close();
        // Called directly so that looks_ and plugin_ are cleared before the new process registers,
        // which would otherwise be refused as a second connection. When the old connection's end
        // is reported later, it no longer matches plugin_ and is ignored.
        plugin_closed(stale);
    }
}

void Deck::plugin_registered(std::shared_ptr<Outbox> outbox) {
    if (plugin_) {
        // One plugin process at a time: a second registration under the same uuid is refused.
        outbox->close();
        log("host", "a second connection registered as the plugin; closed");
        return;
    }
    plugin_ = std::move(outbox);
    log("host", "plugin registered");
    // Layout files edited while the plugin was down are read again.
    layouts_.clear();
    told_layouts_.clear();
    // Comes after the caches are cleared, so layouts are read afresh, and before the inspector
    // event, so the plugin knows the device and the key by then.
    connect_device();
    // An inspector can stay open while the plugin restarts; the new process has not heard of it
    // and is told here.
    if (inspector_ && inspector_->outbox) {
        if (const KeyRecord* key = device().find(inspector_->context)) {
            to_plugin(key_event("propertyInspectorDidAppear", *key));
        }
    }
    publish_status();
}

void Deck::plugin_closed(const std::shared_ptr<Outbox>& outbox) {
    // Ends of refused or replaced connections arrive here too and must not reset the current one.
    if (!outbox || outbox != plugin_) return;
    plugin_.reset();
    // While the deck is stopping, the connection is forgotten but the keys are not redrawn and no
    // status is published.
    if (stopping_) return;
    // What the plugin drew goes with it: the keys show their default images until the next
    // process draws them again.
    looks_.clear();
    for (const auto& key : device().keys) key_changed(key);
    log("host", "plugin connection closed");
    publish_status();
}

void Deck::plugin_frame(std::string_view frame) {
    auto command = parse_command(frame);
    if (!command) {
        // At most the first 200 bytes of the frame are logged, so a large one does not fill the
        // log.
        log("host", "dropped a frame from the plugin that is no command: " +
                        std::string(frame.substr(0, 200)));
        return;
    }
    handle_plugin_command(*command);
}

void Deck::handle_plugin_command(const json::object& command) {
    const std::string_view event = text_at(command, "event");
    const std::string_view context = text_at(command, "context");
    const json::object* payload = object_at(command, "payload");

    if (event == "getGlobalSettings" || event == "setGlobalSettings") {
        // Global settings belong to no key, so these two commands carry the plugin's uuid as their
        // context.
        if (context != plugin_uuid_) {
            log("host",
                "dropped " + std::string(event) + " whose context is not the plugin's uuid");
            return;
        }
        if (event == "getGlobalSettings") {
            to_plugin(
                json::object{{"event", "didReceiveGlobalSettings"},
                             {"payload", json::object{{"settings", record_.global_settings}}}});
        } else if (payload) {
            set_global_settings(*payload);
            // An open inspector is told of the new values; the plugin that set them gets no echo.
            if (inspector_ && inspector_->outbox) {
                to_inspector(
                    json::object{{"event", "didReceiveGlobalSettings"},
                                 {"payload", json::object{{"settings", record_.global_settings}}}});
            }
        }
        return;
    }
    if (event == "openUrl") {
        if (payload) open_url(text_at(*payload, "url"), "plugin");
        return;
    }
    if (event == "switchToProfile") {
        switch_to_profile(command);
        return;
    }
    if (event == "logMessage") {
        if (payload) log("logMessage", text_at(*payload, "message"));
        return;
    }

    // From here on the context must name a key of the current device. Commands for a key already
    // removed, or on a model not shown now, are logged and dropped.
    KeyRecord* key = device().find(context);
    if (!key) {
        log("host", "dropped " + std::string(event) + " for a context that is no key of this deck");
        return;
    }
    // Events not listed here, such as setState and setSettings, are handled below for dials and
    // keys alike.
    if (key->dial() && (event == "setFeedback" || event == "setFeedbackLayout" ||
                        event == "setTriggerDescription" || event == "setTitle" ||
                        event == "setImage" || event == "showOk" || event == "showAlert")) {
        handle_dial_command(event, *key, payload);
        return;
    }
    const ManifestAction* action = manifest_.find(key->action);
    // An action the manifest does not know counts as having one state, so state 0 is the only one
    // accepted for its keys.
    const int states = action ? static_cast<int>(action->states.size()) : 1;
    if (event == "setSettings") {
        if (!payload) return;
        set_settings(*key, *payload);
        if (inspector_ && inspector_->outbox && inspector_->context == key->context) {
            to_inspector(key_envelope("didReceiveSettings", *key));
        }
    } else if (event == "getSettings") {
        to_plugin(key_envelope("didReceiveSettings", *key));
    } else if (event == "setImage" || event == "setTitle") {
        if (!payload) return;
        const bool image = event == "setImage";
        const json::value* value = payload->if_contains(image ? "image" : "title");
        // Left empty when the value is missing or no text, and stored that way, which takes back
        // what the plugin had set in that slot.
        std::optional<std::string> text;
        if (value && value->is_string()) text = std::string(value->get_string());
        auto& look = looks_[key->context];
        auto& slots = image ? look.images : look.titles;
        const auto state = int_at(*payload, "state");
        // A valid state changes its own slot; a missing or invalid one changes both. On a
        // two-state action, state 1 sets slots[1] alone, while no state sets slots[0] and
        // slots[1].
        if (state && *state >= 0 && *state < states) {
            slots[*state] = text;
        } else {
            slots[0] = text;
            slots[1] = text;
        }
        key_changed(*key);
    } else if (event == "setState") {
        const auto state = payload ? int_at(*payload, "state") : std::nullopt;
        // Unlike setImage, a bad state has no fallback here: state 2 on a two-state action is
        // dropped and the key keeps its state.
        if (!state || *state < 0 || *state >= states) {
            log("host", "dropped setState with a state this action does not have");
            return;
        }
        key->state = *state;
        save();
        key_changed(*key);
    } else if (event == "showOk" || event == "showAlert") {
        to_pages(json::object{{"type", "mark"},
                              {"context", key->context},
                              {"kind", event == "showOk" ? "ok" : "alert"}});
    } else if (event == "sendToPropertyInspector") {
        // Delivered only while that key's inspector is shown, as the host does.
        if (inspector_ && inspector_->outbox && inspector_->context == key->context) {
            // The payload is relayed as it came, object or not, and a missing one becomes null.
            json::object relay{{"event", "sendToPropertyInspector"},
                               {"action", key->action},
                               {"context", key->context},
                               {"payload", command.contains("payload") ? command.at("payload")
                                                                       : json::value(nullptr)}};
            to_inspector(relay);
        }
    } else if (event == "setFeedback" || event == "setFeedbackLayout" ||
               event == "setTriggerDescription") {
        log("host", "dropped " + std::string(event) + " for a key: only dials take it");
    } else {
        log("host", "the simulator does not carry the command " + std::string(event));
    }
}

}  // namespace vorn_deck
