#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "host/host_link.hpp"
#include "shared/plugin_state.hpp"

namespace plugin::actions {

// The "action" text of a settings page's message (a sendToPlugin payload); none when the payload
// is not an object or its "action" is not a text.
std::optional<std::string_view> page_action(const boost::json::value& payload);

// A page's pick: records `context` as the key waiting for a pick of `kind` ("item", "loadout")
// in `pending`, which outlives the call, and asks the web app for one ("selection").
boost::asio::awaitable<void> request_pick(shared::PendingSelections& pending, std::string kind,
                                          std::string context, host::HostLink link);

}  // namespace plugin::actions
