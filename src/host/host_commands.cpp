#include "host/host_commands.hpp"

#include <boost/json/serialize.hpp>

namespace plugin::host::commands {
namespace json = boost::json;

namespace {

std::string event_with_context(std::string_view event, std::string_view context) {
    return json::serialize(json::object{{"event", event}, {"context", context}});
}

std::string with_payload(std::string_view event, std::string_view context, json::value payload) {
    json::object obj;
    obj.reserve(3);
    obj.emplace("event", event);
    obj.emplace("context", context);
    obj.emplace("payload", std::move(payload));
    return json::serialize(obj);
}

}  // namespace

std::string registration(std::string_view register_event, std::string_view plugin_uuid) {
    return json::serialize(json::object{{"event", register_event}, {"uuid", plugin_uuid}});
}

std::string get_global_settings(std::string_view plugin_uuid) {
    return event_with_context("getGlobalSettings", plugin_uuid);
}

std::string set_global_settings(std::string_view plugin_uuid, const json::object& settings) {
    return with_payload("setGlobalSettings", plugin_uuid, settings);
}

std::string set_settings(std::string_view context, const json::value& settings) {
    return with_payload("setSettings", context, settings);
}

std::string get_settings(std::string_view context) {
    return event_with_context("getSettings", context);
}

std::string set_title(std::string_view context, std::string_view title) {
    return with_payload(
        "setTitle", context,
        json::object{
            {"title", title}, {"image", nullptr}, {"target", nullptr}, {"state", nullptr}});
}

std::string set_image(std::string_view context, const std::optional<std::string>& image) {
    json::value img = image ? json::value(*image) : json::value(nullptr);
    return with_payload(
        "setImage", context,
        json::object{{"title", nullptr}, {"image", img}, {"target", nullptr}, {"state", nullptr}});
}

std::string set_state(std::string_view context, std::int32_t state) {
    return with_payload("setState", context, json::object{{"state", state}});
}

std::string show_ok(std::string_view context) {
    return event_with_context("showOk", context);
}

std::string show_alert(std::string_view context) {
    return event_with_context("showAlert", context);
}

}  // namespace plugin::host::commands
