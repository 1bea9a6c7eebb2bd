#pragma once

#include <boost/json/conversion.hpp>
#include <boost/json/value.hpp>
#include <boost/system/result.hpp>
#include <optional>
#include <string>

#include "actions/web_app_key.hpp"

namespace plugin::actions {

// The settings of a search key.
struct SearchSettings {
    std::optional<std::string> search;  // the search text; without it the key only alerts
    std::optional<std::string> page;
    std::optional<bool> pull_items;
};

// Absent or null members are unset; a member of the wrong type, or settings that are not an
// object (null counts as empty), do not fit.
boost::system::result<SearchSettings> tag_invoke(boost::json::try_value_to_tag<SearchSettings>,
                                                 const boost::json::value& value);

// Starts a search in the web app with the key's search text; acknowledges on the press.
class SearchAction final : public WebAppKey {
public:
    using WebAppKey::WebAppKey;
    // Queues "search" with "search", "page" and "pullItems" (nulls written), then shows OK;
    // settings without a search text (or that do not fit), or no web-app connection open to
    // receive it, show the alert and send nothing.
    boost::asio::awaitable<void> key_down(host::HostEvent event, host::HostLink link) override;
};

}  // namespace plugin::actions
