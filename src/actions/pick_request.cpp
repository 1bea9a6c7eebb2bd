/*
 * Reads the action name out of a settings page's message and starts a pick, by noting the waiting
 * key before asking the web app for a selection.
 */
#include "actions/pick_request.hpp"

#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include "vorn/request.hpp"

namespace plugin::actions {
namespace json = boost::json;

std::optional<std::string_view> page_action(const json::value& payload) {
    const json::object* object = payload.if_object();
    const json::value* action = object ? object->if_contains("action") : nullptr;
    const json::string* name = action ? action->if_string() : nullptr;
    if (!name) return std::nullopt;
    return std::string_view(*name);
}

boost::asio::awaitable<void> request_pick(shared::PendingSelections& pending, std::string kind,
                                          std::string context, host::HostLink link) {
    // The table stays locked until the coroutine ends, so the request is sent with the entry
    // already in place. A second pick of the same kind replaces the first key.
    auto table = co_await pending.lock();
    (*table)[kind] = std::move(context);
    const json::object arguments{{"selection", kind}};
    link.send_to_companion(vorn::build_request("selection", json::serialize(arguments)));
}

}  // namespace plugin::actions
