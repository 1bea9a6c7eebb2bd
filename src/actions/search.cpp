/*
 * Turns a key's settings into a "search" request that is sent and answered within key_down, so no
 * outcome is recorded for the release.
 */
#include "actions/search.hpp"

#include <boost/json/serialize.hpp>
#include <boost/json/value_to.hpp>

#include "actions/send_request.hpp"
#include "parse/json_fields.hpp"
#include "vorn/request.hpp"

namespace plugin::actions {
namespace json = boost::json;

boost::system::result<SearchSettings> tag_invoke(json::try_value_to_tag<SearchSettings>,
                                                 const json::value& value) {
    const json::object* obj = parse::settings_object(value);
    SearchSettings s;
    // One member of the wrong type refuses the whole record: a number in "page" stops the search
    // even when the search text is fine.
    if (!obj || !parse::read_optional(*obj, "search", s.search) ||
        !parse::read_optional(*obj, "page", s.page) ||
        !parse::read_optional(*obj, "pullItems", s.pull_items)) {
        return parse::not_fitting();
    }
    return s;
}

boost::asio::awaitable<void> SearchAction::key_down(host::HostEvent event, host::HostLink link) {
    auto settings = json::try_value_to<SearchSettings>(event.settings());
    // Only an unset text is refused; an empty one is still sent.
    if (!settings || !settings->search) {
        link.show_alert(event.context);
        co_return;
    }
    json::object arguments;
    arguments.reserve(3);
    arguments.emplace("search", *settings->search);
    arguments.emplace("page", parse::or_null(settings->page));
    arguments.emplace("pullItems", parse::or_null(settings->pull_items));
    if (!send_request(link, web_app(), vorn::build_request("search", json::serialize(arguments)))) {
        link.show_alert(event.context);
        co_return;
    }
    link.show_ok(event.context);
}

}  // namespace plugin::actions
