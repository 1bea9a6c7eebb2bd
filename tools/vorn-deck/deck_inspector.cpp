/*
 * Runs the single property inspector the deck can have open, from opening to closing.
 * open_inspector fills inspector_ with a fresh uuid and sends a page what it needs to load it;
 * inspector_registered then attaches the connection, and frames are handled from there on. The
 * plugin hears that the inspector appeared only after that registration, and that it disappeared
 * only if a connection had been attached. All commands act on the key the inspector was opened
 * for.
 */
#include <boost/json/serialize.hpp>

#include "deck.hpp"
#include "deck_frames.hpp"
#include "random_id.hpp"

namespace vorn_deck {
namespace json = boost::json;
using namespace frames;

// A connection is taken only while an opened inspector still waits for one. With none open, or one
// already attached, the newcomer is closed and the current inspector stays as it was.
void Deck::inspector_registered(std::shared_ptr<Outbox> outbox) {
    if (!inspector_ || inspector_->outbox) {
        outbox->close();
        return;
    }
    inspector_->outbox = std::move(outbox);
    if (const KeyRecord* key = device().find(inspector_->context)) {
        to_plugin(key_event("propertyInspectorDidAppear", *key));
    }
}

void Deck::inspector_frame(const std::shared_ptr<Outbox>& outbox, std::string_view frame) {
    // Comparing the outbox keeps late frames of an inspector already replaced from acting on the
    // key of the new one.
    if (!inspector_ || inspector_->outbox != outbox) return;
    auto command = parse_command(frame);
    if (!command) {
        log("host", "dropped a frame from the inspector that is no command");
        return;
    }
    handle_inspector_command(*command);
}

// Needs inspector_ to be set, which inspector_frame checks. A context named in the frame is not
// read, so an inspector cannot change another key through these commands.
void Deck::handle_inspector_command(const json::object& command) {
    KeyRecord* key = device().find(inspector_->context);
    if (!key) return;
    const std::string_view event = text_at(command, "event");
    const json::object* payload = object_at(command, "payload");
    if (event == "setSettings") {
        if (!payload) return;
        set_settings(*key, *payload);
        // New settings go to the other side, the plugin, and are not echoed to the inspector that
        // set them. The plugin's setSettings does the same in the other direction.
        to_plugin(key_envelope("didReceiveSettings", *key));
    } else if (event == "getSettings") {
        to_inspector(key_envelope("didReceiveSettings", *key));
    } else if (event == "setGlobalSettings") {
        if (!payload) return;
        set_global_settings(*payload);
        to_plugin(json::object{{"event", "didReceiveGlobalSettings"},
                               {"payload", json::object{{"settings", record_.global_settings}}}});
    } else if (event == "getGlobalSettings") {
        to_inspector(
            json::object{{"event", "didReceiveGlobalSettings"},
                         {"payload", json::object{{"settings", record_.global_settings}}}});
    } else if (event == "sendToPlugin") {
        // The "action" the page names is passed on as it is (the plugin's pages name their
        // key's own); without one the key's own action is named.
        const std::string_view named = text_at(command, "action");
        // The payload is taken from the command itself, not from object_at, so a text, number or
        // array passes through too; a missing one is sent as null.
        to_plugin(json::object{{"action", named.empty() ? std::string_view(key->action) : named},
                               {"event", "sendToPlugin"},
                               {"context", key->context},
                               {"payload", command.contains("payload") ? command.at("payload")
                                                                       : json::value(nullptr)}});
    } else if (event == "openUrl") {
        if (payload) open_url(text_at(*payload, "url"), "inspector");
    } else if (event == "logMessage") {
        if (payload) log("inspector", text_at(*payload, "message"));
    } else {
        log("host", "the simulator does not carry the inspector's " + std::string(event));
    }
}

void Deck::inspector_closed(const std::shared_ptr<Outbox>& outbox) {
    // The end of an older connection may be reported after a new inspector has opened; it must not
    // close that one.
    if (!inspector_ || inspector_->outbox != outbox) return;
    close_inspector();
}

void Deck::open_inspector(const std::shared_ptr<Outbox>& page, std::string_view context) {
    const KeyRecord* key = device().find(context);
    if (!key) return;
    // The earlier inspector goes first, so its page gets inspectorClosed before the message about
    // the new one. This also happens when the key turns out to have no inspector.
    close_inspector();
    const ManifestAction* action = manifest_.find(key->action);
    const auto path = action ? manifest_.inspector_of(*action) : std::nullopt;
    if (!path) {
        page->send(json::serialize(
            json::object{{"type", "inspector"}, {"context", key->context}, {"path", nullptr}}));
        return;
    }
    // The null outbox marks the inspector as opened but not yet registered.
    inspector_ = Inspector{random_hex(), key->context, nullptr, page};
    json::object action_info{{"action", key->action},
                             {"context", key->context},
                             {"device", device().id},
                             {"payload", key_payload(*key)}};
    // info and actionInfo travel differently from the rest: actionInfo is serialized on its own
    // and sent as a text holding JSON, so the receiver has to parse it again.
    page->send(json::serialize(json::object{{"type", "inspector"},
                                            {"context", key->context},
                                            {"path", *path},
                                            {"uuid", inspector_->uuid},
                                            {"event", "registerPropertyInspector"},
                                            {"info", info_json()},
                                            {"actionInfo", json::serialize(action_info)}}));
}

void Deck::close_inspector() {
    if (!inspector_) return;
    // inspector_ is emptied before anything is closed or sent, so an inspector_closed arriving for
    // this connection finds nothing left to close.
    Inspector closing = std::move(*inspector_);
    inspector_.reset();
    if (closing.outbox) {
        closing.outbox->close();
        if (const KeyRecord* key = device().find(closing.context)) {
            to_plugin(key_event("propertyInspectorDidDisappear", *key));
        }
    }
    if (closing.page) {
        closing.page->send(json::serialize(
            json::object{{"type", "inspectorClosed"}, {"context", closing.context}}));
    }
}

}  // namespace vorn_deck
