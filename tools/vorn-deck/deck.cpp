/*
 * Builds the JSON that describes the deck and sends it to the plugin, the inspector and the pages
 * through their outboxes. A change of settings goes into the record first, then to the store, then
 * to the pages. The view functions serve both the full hello message and the small updates, so a
 * page that has just joined and one that has been following see the same shapes. Nothing is queued
 * for a plugin or inspector that is not connected.
 */
#include "deck.hpp"

#include <boost/json/serialize.hpp>

#include "deck_frames.hpp"
#include "device_models.hpp"
#include "host_languages.hpp"

namespace vorn_deck {
namespace json = boost::json;
using namespace frames;

namespace {

// Bounds both the memory the log takes and the size of each hello message, which carries all the
// kept lines.
constexpr std::size_t kept_log_lines = 400;

// Chosen when the simulator is compiled; any system that is neither Apple's nor Windows reports
// "linux".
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

// Lists only the device shown, though the record keeps others. The text is a snapshot: a language
// or model changed later appears only in text built after the change.
std::string Deck::info_json() const {
    const json::object info{
        {"application", json::object{{"font", "Lato"},
                                     {"language", language_},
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
        {"devices", json::array{device_info()}}};
    return json::serialize(info);
}

// The check comes first, so language_ cannot take a tag outside the host's list. Nobody is told of
// the change from here.
bool Deck::set_language(std::string_view tag) {
    if (!is_host_language(tag)) return false;
    language_ = std::string(tag);
    return true;
}

ExpectedRegistrations Deck::expected() const {
    ExpectedRegistrations expected;
    expected.plugin_uuid = plugin_uuid_;
    // The inspector's uuid is offered only until its outbox is set, so a second connection is not
    // expected under the same uuid.
    if (inspector_ && !inspector_->outbox) expected.inspector_uuid = inspector_->uuid;
    return expected;
}

json::object Deck::device_info() const {
    const DeviceRecord& shown = device();
    const DeviceModel* model = find_model(shown.model);
    // A record whose model is not among the known ones still gets a device description, with type
    // 0.
    return json::object{{"id", shown.id},
                        {"name", shown.name},
                        {"size", json::object{{"columns", shown.columns}, {"rows", shown.rows}}},
                        {"type", model ? model->type : 0}};
}

// An action the manifest does not list is treated differently by controller: on a key it counts as
// live, on a dial it lies idle, because a dial needs a known action with an encoder.
bool Deck::live(const KeyRecord& key) const {
    const ManifestAction* action = manifest_.find(key.action);
    if (key.dial()) return action && action->encoder;
    return !action || action->on_keys;
}

json::object Deck::key_payload(const KeyRecord& key) const {
    json::object payload{{"settings", key.settings},
                         {"coordinates", json::object{{"column", key.column}, {"row", key.row}}},
                         {"controller", controller_name(key.controller)},
                         {"isInMultiAction", false}};
    const ManifestAction* action = manifest_.find(key.action);
    // The state is sent only when the action has a choice of states: with two states the payload
    // carries it, with one or for an unknown action the member is absent.
    if (action && action->states.size() > 1) payload["state"] = key.state;
    return payload;
}

// Unlike key_payload, this carries neither a state nor isInMultiAction.
json::object Deck::dial_payload(const KeyRecord& dial) const {
    return json::object{{"controller", controller_name(dial.controller)},
                        {"coordinates", json::object{{"column", dial.column}, {"row", dial.row}}},
                        {"settings", dial.settings}};
}

json::object Deck::key_envelope(std::string_view event, const KeyRecord& key) const {
    return json::object{{"action", key.action},
                        {"event", event},
                        {"context", key.context},
                        {"device", device().id},
                        {"payload", key_payload(key)}};
}

json::object Deck::key_event(std::string_view event, const KeyRecord& key) const {
    // These two events carry no payload; every other event name gets the full envelope.
    if (event == "propertyInspectorDidAppear" || event == "propertyInspectorDidDisappear") {
        return json::object{{"action", key.action},
                            {"event", event},
                            {"context", key.context},
                            {"device", device().id}};
    }
    return key_envelope(event, key);
}

// An idle key or dial is skipped entirely. For a live dial, layout faults are told before the
// plugin hears of it, so they precede in the log whatever it answers.
void Deck::appear(const KeyRecord& key) {
    if (!live(key)) return;
    if (key.dial()) tell_layout_faults(key);
    to_plugin(key_envelope("willAppear", key));
}

// Uses the same test as appear, so the plugin gets no willDisappear for a key that was idle and
// never announced.
void Deck::disappear(const KeyRecord& key) {
    if (live(key)) to_plugin(key_envelope("willDisappear", key));
}

// A frame sent while no plugin is registered is dropped, not kept for later.
void Deck::to_plugin(const json::value& frame) {
    if (plugin_) plugin_->send(json::serialize(frame));
}

void Deck::to_inspector(const json::value& frame) {
    // An inspector can be open before it has registered, and its outbox is null until then; both
    // have to be checked.
    if (inspector_ && inspector_->outbox) inspector_->outbox->send(json::serialize(frame));
}

// The key must be an element of record_, not a copy, because save writes record_. The new object
// replaces the old settings whole, and only the pages are told here.
void Deck::set_settings(KeyRecord& key, json::object settings) {
    key.settings = std::move(settings);
    save();
    key_changed(key);
}

void Deck::set_global_settings(json::object settings) {
    // The host stores the object it is given, whole: members left out are gone.
    record_.global_settings = std::move(settings);
    save();
    // The store received the real values; the pages get the masked copy from global_view.
    to_pages(json::object{{"type", "global"}, {"settings", global_view()}});
}

// Writes the whole record each time. A failure becomes a log line instead of an exception, so
// callers carry on and the change stays in memory.
void Deck::save() {
    try {
        store_.save(record_);
    } catch (const std::exception& e) {
        log("host", std::string("cannot store the settings: ") + e.what());
    }
}

json::object Deck::key_view(const KeyRecord& key) const {
    // A null slot means that nothing was set for it: with only the second title set, titles is
    // [null, "x"]. A key without an entry in looks_ gets nulls throughout.
    json::array images{nullptr, nullptr};
    json::array titles{nullptr, nullptr};
    if (auto it = looks_.find(key.context); it != looks_.end()) {
        for (std::size_t i = 0; i < 2; ++i) {
            if (it->second.images[i]) images[i] = *it->second.images[i];
            if (it->second.titles[i]) titles[i] = *it->second.titles[i];
        }
    }
    json::object view{{"context", key.context},
                      {"action", key.action},
                      {"controller", controller_name(key.controller)},
                      {"row", key.row},
                      {"column", key.column},
                      {"state", key.state},
                      {"settings", key.settings},
                      {"images", images},
                      {"titles", titles},
                      {"live", live(key)}};
    // Adds to the finished view, so the common members must already be in place.
    if (key.dial()) add_dial_view(view, key);
    return view;
}

json::object Deck::global_view() const {
    // Works on a copy, so the record keeps the real tokens. Names survive and values do not: {"a":
    // "x"} under tokens becomes {"a": "hidden"}.
    json::object settings = record_.global_settings;
    if (json::value* tokens = settings.if_contains("tokens"); tokens && tokens->is_object()) {
        for (auto& entry : tokens->get_object()) entry.value() = "hidden";
    }
    return settings;
}

json::object Deck::hello() const {
    json::array actions;
    for (const auto& action : manifest_.actions) {
        json::array states;
        for (const auto& state : action.states) {
            // A state without a title gives null, which a page can tell apart from a title that is
            // empty.
            states.push_back(json::object{
                {"image", state.image_file},
                {"title", state.title ? json::value(*state.title) : json::value(nullptr)}});
        }
        // The manifest settles which inspector applies to the action; null tells the page there is
        // none.
        const auto inspector = manifest_.inspector_of(action);
        json::array controllers;
        if (action.on_keys) controllers.push_back("Keypad");
        if (action.encoder) controllers.push_back("Encoder");
        actions.push_back(json::object{
            {"uuid", action.uuid},
            {"name", action.name},
            {"tooltip", action.tooltip},
            {"icon", action.icon_file},
            {"controllers", std::move(controllers)},
            {"states", std::move(states)},
            {"inspector", inspector ? json::value(*inspector) : json::value(nullptr)}});
    }
    json::array languages;
    for (const auto& language : host_languages) {
        languages.push_back(json::object{{"tag", language.tag}, {"name", language.name}});
    }
    json::array log_lines;
    // The kept lines are the same objects that were sent live, type included, so a page can treat
    // both alike.
    for (const auto& line : recent_log_) log_lines.push_back(line);
    // The device view supplies the deck, models and keys members; the rest is added to that
    // object.
    json::object message = device_view();
    message["type"] = "hello";
    message["plugin"] = json::object{
        {"uuid", manifest_.uuid}, {"name", manifest_.name}, {"version", manifest_.version}};
    message["actions"] = std::move(actions);
    message["globalSettings"] = global_view();
    message["status"] = status_view();
    message["log"] = std::move(log_lines);
    message["language"] = language_;
    message["languages"] = std::move(languages);
    message["config"] = page_config_.values;
    return message;
}

// Has no "type" member of its own; whoever sends it as a message must add one, as hello does.
json::object Deck::device_view() const {
    const DeviceRecord& shown = device();
    json::array models;
    for (const auto& model : device_models) {
        models.push_back(json::object{{"id", model.id}, {"name", model.name}});
    }
    json::array keys;
    for (const auto& key : shown.keys) keys.push_back(key_view(key));
    return json::object{{"deck", json::object{{"rows", shown.rows},
                                              {"columns", shown.columns},
                                              {"dials", shown.dials},
                                              {"model", shown.model},
                                              {"device", shown.id},
                                              {"name", shown.name}}},
                        {"models", std::move(models)},
                        {"keys", std::move(keys)}};
}

void Deck::to_pages(const json::value& news) {
    // With no pages, serializing is skipped; otherwise the text is made once and shared by all of
    // them.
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
    // Each call adds one line, so dropping one is enough: the 401st line pushes out the first.
    if (recent_log_.size() > kept_log_lines) recent_log_.pop_front();
    to_pages(line);
}

// Replaces the earlier status whole, so details that the new object leaves out disappear.
void Deck::plugin_status(json::object status) {
    status_ = std::move(status);
    publish_status();
}

json::object Deck::status_view() const {
    json::object status = status_;
    // Computed from the connection at each call and written over any member of that name in the
    // stored status, so it cannot go stale.
    status["registered"] = plugin_ != nullptr;
    return status;
}

void Deck::publish_status() {
    to_pages(json::object{{"type", "status"}, {"status", status_view()}});
}

// Opens nothing itself: the request is logged and passed to the pages. If none has joined, only
// the log line remains for a later one, since the openUrl message is not kept.
void Deck::open_url(std::string_view url, std::string_view from) {
    log("openUrl", std::string(from) + " asks to open " + std::string(url));
    to_pages(json::object{{"type", "openUrl"}, {"url", url}, {"from", from}});
}

}  // namespace vorn_deck
