/*
 * Queues a "randomize" request on the press, where send_on_press records whether it was sent; the
 * release waits for that record to choose its answer.
 */
#include "actions/randomize.hpp"

#include <boost/json/serialize.hpp>
#include <boost/json/value_to.hpp>

#include "parse/json_fields.hpp"
#include "vorn/request.hpp"

namespace plugin::actions {
namespace json = boost::json;

boost::system::result<RandomizeSettings> tag_invoke(json::try_value_to_tag<RandomizeSettings>,
                                                    const json::value& value) {
    const json::object* obj = parse::settings_object(value);
    RandomizeSettings s;
    if (!obj || !parse::read_optional(*obj, "weaponsOnly", s.weapons_only)) {
        return parse::not_fitting();
    }
    return s;
}

boost::asio::awaitable<void> RandomizeAction::key_down(host::HostEvent event, host::HostLink link) {
    auto settings = json::try_value_to<RandomizeSettings>(event.settings());
    // A stored false is sent as false; only an unset value or settings that do not fit become
    // null.
    const auto weapons_only = settings ? settings->weapons_only : std::nullopt;
    const json::object arguments{{"weaponsOnly", parse::or_null(weapons_only)}};
    send_on_press(event, link, vorn::build_request("randomize", json::serialize(arguments)));
    co_return;
}

// Awaiting here keeps `event` and `link` alive for answer_release, which takes both by reference.
boost::asio::awaitable<void> RandomizeAction::key_up(host::HostEvent event, host::HostLink link) {
    co_await answer_release(event, link);
}

}  // namespace plugin::actions
