#include "deck.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <iostream>

#include "random_id.hpp"

namespace vorn_deck {
namespace json = boost::json;

namespace {

constexpr std::size_t kept_log_lines = 400;

std::optional<json::object> parse_command(std::string_view frame) {
    boost::system::error_code ec;
    json::value value = json::parse(frame, ec);
    if (ec || !value.is_object()) return std::nullopt;
    const json::value* event = value.get_object().if_contains("event");
    if (!event || !event->is_string()) return std::nullopt;
    return std::move(value.get_object());
}

std::string_view text_at(const json::object& object, std::string_view key) {
    const json::value* value = object.if_contains(key);
    return value && value->is_string() ? std::string_view(value->get_string()) : std::string_view{};
}

std::optional<int> int_at(const json::object& object, std::string_view key) {
    const json::value* value = object.if_contains(key);
    if (!value || !value->is_int64()) return std::nullopt;
    const auto n = value->get_int64();
    if (n < -1'000'000 || n > 1'000'000) return std::nullopt;
    return static_cast<int>(n);
}

const json::object* object_at(const json::object& object, std::string_view key) {
    const json::value* value = object.if_contains(key);
    return value ? value->if_object() : nullptr;
}

std::string platform_name() {
#if defined(__APPLE__)
    return "mac";
#elif defined(_WIN32)
    return "windows";
#else
    return "linux";
#endif
}

}  // namespace

Deck::Deck(PluginManifest manifest, DeckStore store, DeckRecord record, PageConfig page_config)
    : manifest_(std::move(manifest)),
      store_(std::move(store)),
      record_(std::move(record)),
      page_config_(std::move(page_config)) {}

std::string Deck::info_json() const {
    const json::object info{
        {"application", json::object{{"font", "Lato"},
                                     {"language", "en"},
                                     {"platform", platform_name()},
                                     {"platformVersion", "1.0"},
                                     {"version", "6.7.0.20000"}}},
        {"plugin", json::object{{"uuid", manifest_.uuid}, {"version", manifest_.version}}},
        {"devicePixelRatio", 2},
        {"colors", json::object{{"buttonPressedBackgroundColor", "#303030FF"},
                                {"buttonPressedBorderColor", "#646464FF"},
                                {"buttonPressedTextColor", "#969696FF"},
                                {"disabledColor", "#F7821B59"},
                                {"highlightColor", "#F7821BFF"},
                                {"mouseDownColor", "#CF6304FF"}}},
        {"devices", json::array{json::object{{"id", record_.device_id},
                                             {"name", record_.device_name},
                                             {"size", json::object{{"columns", record_.columns},
                                                                   {"rows", record_.rows}}},
                                             {"type", 2}}}}};
    return json::serialize(info);
}

ExpectedRegistrations Deck::expected() const {
    ExpectedRegistrations expected;
    expected.plugin_uuid = plugin_uuid_;
    if (inspector_ && !inspector_->outbox) expected.inspector_uuid = inspector_->uuid;
    return expected;
}

// ---- plugin ------------------------------------------------------------------------------

void Deck::plugin_starting(std::string uuid) {
    plugin_uuid_ = std::move(uuid);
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
    to_plugin(json::object{
        {"event", "deviceDidConnect"},
        {"device", record_.device_id},
        {"deviceInfo",
         json::object{{"name", record_.device_name},
                      {"size", json::object{{"columns", record_.columns}, {"rows", record_.rows}}},
                      {"type", 2}}}});
    for (const auto& key : record_.keys) appear(key);
    if (inspector_ && inspector_->outbox) {
        if (const KeyRecord* key = record_.find(inspector_->context)) {
            to_plugin(key_event("propertyInspectorDidAppear", *key));
        }
    }
    publish_status();
}

void Deck::plugin_closed(const std::shared_ptr<Outbox>& outbox) {
    if (outbox != plugin_) return;
    plugin_.reset();
    // What the plugin drew goes with it: the keys show their default images until the next
    // process draws them again.
    looks_.clear();
    for (const auto& key : record_.keys) key_changed(key);
    log("host", "plugin connection closed");
    publish_status();
}

void Deck::plugin_frame(std::string_view frame) {
    auto command = parse_command(frame);
    if (!command) {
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
    if (event == "logMessage") {
        if (payload) log("logMessage", text_at(*payload, "message"));
        return;
    }

    KeyRecord* key = record_.find(context);
    if (!key) {
        log("host", "dropped " + std::string(event) + " for a context that is no key of this deck");
        return;
    }
    const ManifestAction* action = manifest_.find(key->action);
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
        std::optional<std::string> text;
        if (value && value->is_string()) text = std::string(value->get_string());
        auto& look = looks_[key->context];
        auto& slots = image ? look.images : look.titles;
        const auto state = int_at(*payload, "state");
        if (state && *state >= 0 && *state < states) {
            slots[*state] = text;
        } else {
            slots[0] = text;
            slots[1] = text;
        }
        key_changed(*key);
    } else if (event == "setState") {
        const auto state = payload ? int_at(*payload, "state") : std::nullopt;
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
            json::object relay{{"event", "sendToPropertyInspector"},
                               {"action", key->action},
                               {"context", key->context},
                               {"payload", command.contains("payload") ? command.at("payload")
                                                                       : json::value(nullptr)}};
            to_inspector(relay);
        }
    } else {
        log("host", "the simulator does not carry the command " + std::string(event));
    }
}

// ---- property inspector ------------------------------------------------------------------

void Deck::inspector_registered(std::shared_ptr<Outbox> outbox) {
    if (!inspector_ || inspector_->outbox) {
        outbox->close();
        return;
    }
    inspector_->outbox = std::move(outbox);
    if (const KeyRecord* key = record_.find(inspector_->context)) {
        to_plugin(key_event("propertyInspectorDidAppear", *key));
    }
}

void Deck::inspector_frame(const std::shared_ptr<Outbox>& outbox, std::string_view frame) {
    if (!inspector_ || inspector_->outbox != outbox) return;
    auto command = parse_command(frame);
    if (!command) {
        log("host", "dropped a frame from the inspector that is no command");
        return;
    }
    handle_inspector_command(*command);
}

void Deck::handle_inspector_command(const json::object& command) {
    KeyRecord* key = record_.find(inspector_->context);
    if (!key) return;
    const std::string_view event = text_at(command, "event");
    const json::object* payload = object_at(command, "payload");
    if (event == "setSettings") {
        if (!payload) return;
        set_settings(*key, *payload);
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
        // The "action" the page names is passed on as it is (pairing input goes to the
        // "shared" pseudo-action this way); without one the key's own action is named.
        const std::string_view named = text_at(command, "action");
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
    if (!inspector_ || inspector_->outbox != outbox) return;
    close_inspector();
}

void Deck::open_inspector(const std::shared_ptr<Outbox>& page, std::string_view context) {
    const KeyRecord* key = record_.find(context);
    if (!key) return;
    close_inspector();
    const ManifestAction* action = manifest_.find(key->action);
    const auto path = action ? manifest_.inspector_of(*action) : std::nullopt;
    if (!path) {
        page->send(json::serialize(
            json::object{{"type", "inspector"}, {"context", key->context}, {"path", nullptr}}));
        return;
    }
    inspector_ = Inspector{random_hex(), key->context, nullptr, page};
    json::object action_info{{"action", key->action},
                             {"context", key->context},
                             {"device", record_.device_id},
                             {"payload", key_payload(*key)}};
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
    Inspector closing = std::move(*inspector_);
    inspector_.reset();
    if (closing.outbox) {
        closing.outbox->close();
        if (const KeyRecord* key = record_.find(closing.context)) {
            to_plugin(key_event("propertyInspectorDidDisappear", *key));
        }
    }
    if (closing.page) {
        closing.page->send(json::serialize(
            json::object{{"type", "inspectorClosed"}, {"context", closing.context}}));
    }
}

// ---- pages -------------------------------------------------------------------------------

void Deck::page_joined(std::shared_ptr<Outbox> outbox) {
    outbox->send(json::serialize(hello()));
    pages_.emplace(std::move(outbox), std::set<std::string>{});
}

void Deck::page_left(const std::shared_ptr<Outbox>& outbox) {
    auto it = pages_.find(outbox);
    if (it == pages_.end()) return;
    // Keys held on a page that goes away are let go, as a deck unplugged mid-press.
    const auto held = it->second;
    for (const auto& context : held) press(outbox, context, false);
    pages_.erase(outbox);
    if (inspector_ && inspector_->page == outbox) close_inspector();
}

void Deck::page_frame(const std::shared_ptr<Outbox>& outbox, std::string_view frame) {
    boost::system::error_code ec;
    json::value value = json::parse(frame, ec);
    if (ec || !value.is_object() || !pages_.contains(outbox)) return;
    handle_page_command(outbox, value.get_object());
}

void Deck::handle_page_command(const std::shared_ptr<Outbox>& page, const json::object& command) {
    const std::string_view type = text_at(command, "type");
    const std::string_view context = text_at(command, "context");
    const auto row = int_at(command, "row");
    const auto column = int_at(command, "column");
    if (type == "keyDown" || type == "keyUp") {
        press(page, context, type == "keyDown");
    } else if (type == "place" && row && column) {
        place(text_at(command, "action"), *row, *column);
    } else if (type == "move" && row && column) {
        move(context, *row, *column);
    } else if (type == "remove") {
        remove(context);
    } else if (type == "openInspector") {
        open_inspector(page, context);
    } else if (type == "closeInspector") {
        if (inspector_ && inspector_->context == context) close_inspector();
    } else if (type == "restartPlugin") {
        if (restart_) restart_();
    }
}

void Deck::press(const std::shared_ptr<Outbox>& page, std::string_view context, bool down) {
    const KeyRecord* found = record_.find(context);
    auto& held = pages_[page];
    if (!found) {
        held.erase(std::string(context));
        return;
    }
    KeyRecord& key = *record_.find(context);
    // A key already down is not pressed again (keyboard auto-repeat); a release needs a press.
    if (down ? !held.insert(key.context).second : held.erase(key.context) == 0) return;
    if (!plugin_) log("host", "no plugin connected: the press goes nowhere");
    to_plugin(key_event(down ? "keyDown" : "keyUp", key));
    const ManifestAction* action = manifest_.find(key.action);
    if (!down && action && action->states.size() == 2 && !action->disable_automatic_states) {
        // The host flips a two-state key itself on every release unless the manifest says not.
        key.state = 1 - key.state;
        save();
        key_changed(key);
    }
}

void Deck::place(std::string_view action_uuid, int row, int column) {
    if (!manifest_.find(action_uuid) || row < 0 || column < 0 || row >= record_.rows ||
        column >= record_.columns || record_.at(row, column)) {
        return;
    }
    KeyRecord key;
    key.context = random_hex();
    key.action = std::string(action_uuid);
    key.row = row;
    key.column = column;
    record_.keys.push_back(std::move(key));
    save();
    const KeyRecord& placed = record_.keys.back();
    key_changed(placed);
    appear(placed);
}

void Deck::move(std::string_view context, int row, int column) {
    KeyRecord* key = record_.find(context);
    if (!key || row < 0 || column < 0 || row >= record_.rows || column >= record_.columns) return;
    if (key->row == row && key->column == column) return;
    KeyRecord* other = record_.at(row, column);
    disappear(*key);
    if (other) disappear(*other);
    if (other) {
        other->row = key->row;
        other->column = key->column;
    }
    key->row = row;
    key->column = column;
    save();
    key_changed(*key);
    appear(*key);
    if (other) {
        key_changed(*other);
        appear(*other);
    }
}

void Deck::remove(std::string_view context) {
    const KeyRecord* key = record_.find(context);
    if (!key) return;
    if (inspector_ && inspector_->context == context) close_inspector();
    disappear(*key);
    const std::string removed = key->context;
    std::erase_if(record_.keys, [&](const KeyRecord& k) { return k.context == removed; });
    looks_.erase(removed);
    save();
    to_pages(json::object{{"type", "removed"}, {"context", removed}});
}

// ---- host events -------------------------------------------------------------------------

json::object Deck::key_payload(const KeyRecord& key) const {
    json::object payload{{"settings", key.settings},
                         {"coordinates", json::object{{"column", key.column}, {"row", key.row}}},
                         {"controller", "Keypad"},
                         {"isInMultiAction", false}};
    const ManifestAction* action = manifest_.find(key.action);
    if (action && action->states.size() > 1) payload["state"] = key.state;
    return payload;
}

json::object Deck::key_envelope(std::string_view event, const KeyRecord& key) const {
    return json::object{{"action", key.action},
                        {"event", event},
                        {"context", key.context},
                        {"device", record_.device_id},
                        {"payload", key_payload(key)}};
}

json::object Deck::key_event(std::string_view event, const KeyRecord& key) const {
    if (event == "propertyInspectorDidAppear" || event == "propertyInspectorDidDisappear") {
        return json::object{{"action", key.action},
                            {"event", event},
                            {"context", key.context},
                            {"device", record_.device_id}};
    }
    return key_envelope(event, key);
}

void Deck::appear(const KeyRecord& key) {
    to_plugin(key_envelope("willAppear", key));
}

void Deck::disappear(const KeyRecord& key) {
    to_plugin(key_envelope("willDisappear", key));
}

void Deck::to_plugin(const json::value& frame) {
    if (plugin_) plugin_->send(json::serialize(frame));
}

void Deck::to_inspector(const json::value& frame) {
    if (inspector_ && inspector_->outbox) inspector_->outbox->send(json::serialize(frame));
}

void Deck::set_settings(KeyRecord& key, json::object settings) {
    key.settings = std::move(settings);
    save();
    key_changed(key);
}

void Deck::set_global_settings(json::object settings) {
    // The host stores the object it is given, whole: members left out are gone.
    record_.global_settings = std::move(settings);
    save();
    to_pages(json::object{{"type", "global"}, {"settings", record_.global_settings}});
}

void Deck::save() {
    try {
        store_.save(record_);
    } catch (const std::exception& e) {
        log("host", std::string("cannot store the settings: ") + e.what());
    }
}

// ---- news for the pages ------------------------------------------------------------------

json::object Deck::key_view(const KeyRecord& key) const {
    json::array images{nullptr, nullptr};
    json::array titles{nullptr, nullptr};
    if (auto it = looks_.find(key.context); it != looks_.end()) {
        for (std::size_t i = 0; i < 2; ++i) {
            if (it->second.images[i]) images[i] = *it->second.images[i];
            if (it->second.titles[i]) titles[i] = *it->second.titles[i];
        }
    }
    return json::object{{"context", key.context}, {"action", key.action},
                        {"row", key.row},         {"column", key.column},
                        {"state", key.state},     {"settings", key.settings},
                        {"images", images},       {"titles", titles}};
}

json::object Deck::hello() const {
    json::array actions;
    for (const auto& action : manifest_.actions) {
        json::array states;
        for (const auto& state : action.states) {
            states.push_back(json::object{
                {"image", state.image_file},
                {"title", state.title ? json::value(*state.title) : json::value(nullptr)}});
        }
        const auto inspector = manifest_.inspector_of(action);
        actions.push_back(json::object{
            {"uuid", action.uuid},
            {"name", action.name},
            {"tooltip", action.tooltip},
            {"icon", action.icon_file},
            {"states", std::move(states)},
            {"inspector", inspector ? json::value(*inspector) : json::value(nullptr)}});
    }
    json::array keys;
    for (const auto& key : record_.keys) keys.push_back(key_view(key));
    json::array log_lines;
    for (const auto& line : recent_log_) log_lines.push_back(line);
    return json::object{{"type", "hello"},
                        {"deck", json::object{{"rows", record_.rows},
                                              {"columns", record_.columns},
                                              {"device", record_.device_id},
                                              {"name", record_.device_name}}},
                        {"plugin", json::object{{"uuid", manifest_.uuid},
                                                {"name", manifest_.name},
                                                {"version", manifest_.version}}},
                        {"actions", std::move(actions)},
                        {"keys", std::move(keys)},
                        {"globalSettings", record_.global_settings},
                        {"status", status_view()},
                        {"log", std::move(log_lines)},
                        {"config", page_config_.values}};
}

void Deck::to_pages(const json::value& news) {
    if (pages_.empty()) return;
    const std::string text = json::serialize(news);
    for (const auto& [page, held] : pages_) page->send(text);
}

void Deck::key_changed(const KeyRecord& key) {
    to_pages(json::object{{"type", "key"}, {"key", key_view(key)}});
}

void Deck::log(std::string_view source, std::string_view text) {
    json::object line{{"type", "log"}, {"source", source}, {"text", text}};
    recent_log_.push_back(line);
    if (recent_log_.size() > kept_log_lines) recent_log_.pop_front();
    to_pages(line);
}

void Deck::plugin_status(json::object status) {
    status_ = std::move(status);
    publish_status();
}

json::object Deck::status_view() const {
    json::object status = status_;
    status["registered"] = plugin_ != nullptr;
    return status;
}

void Deck::publish_status() {
    to_pages(json::object{{"type", "status"}, {"status", status_view()}});
}

void Deck::open_url(std::string_view url, std::string_view from) {
    log("openUrl", std::string(from) + " asks to open " + std::string(url));
    to_pages(json::object{{"type", "openUrl"}, {"url", url}, {"from", from}});
}

}  // namespace vorn_deck
