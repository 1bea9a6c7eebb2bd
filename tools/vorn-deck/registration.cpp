/*
 * Parses the first frame without throwing and compares its event and uuid with the expected pairs,
 * the plugin's first, then the inspector's while one is expected. It changes no state, so using up
 * an expected uuid is left to the caller.
 */
#include "registration.hpp"

#include <boost/json/parse.hpp>

namespace vorn_deck {
namespace json = boost::json;

std::optional<Registrant> check_registration(std::string_view frame,
                                             const ExpectedRegistrations& expected) {
    boost::system::error_code ec;
    const json::value value = json::parse(frame, ec);
    const json::object* object = ec ? nullptr : value.if_object();
    if (!object) return std::nullopt;
    const json::value* event = object->if_contains("event");
    const json::value* uuid = object->if_contains("uuid");
    if (!event || !uuid || !event->is_string() || !uuid->is_string()) return std::nullopt;
    const std::string_view e = event->get_string();
    const std::string_view u = uuid->get_string();
    // `plugin_uuid` is empty by default, so without this check an empty uuid could match it.
    if (u.empty()) return std::nullopt;
    if (e == expected.plugin_event && u == expected.plugin_uuid) return Registrant::plugin;
    if (expected.inspector_uuid && e == expected.inspector_event && u == *expected.inspector_uuid) {
        return Registrant::inspector;
    }
    return std::nullopt;
}

}  // namespace vorn_deck
