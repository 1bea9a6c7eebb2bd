#include "actions/authorization.hpp"

#include <boost/json/array.hpp>
#include <boost/json/serialize.hpp>

#include "actions/deck_setup.hpp"
#include "parse/json_fields.hpp"
#include "vorn/request.hpp"

namespace plugin::actions {
namespace json = boost::json;

boost::asio::awaitable<void> SharedAction::send_to_plugin(host::HostEvent event,
                                                          host::HostLink link) {
    const json::object* payload = event.payload.if_object();
    if (!payload) co_return;

    if (payload->contains("setUpDeck")) {
        set_up_deck(event, link);
        co_return;
    }

    // A page never writes the global settings itself: a whole document from it would wipe the
    // tokens the plugin wrote a moment before.
    if (const json::value* grayscale = payload->if_contains("grayscale");
        grayscale && grayscale->is_bool()) {
        json::object members;
        members.emplace("grayscale", grayscale->get_bool());
        co_await link.set_global_settings(std::move(members));
    }

    if (payload->contains("resetAll")) {
        // Ordered with the companion server's confirms, which read "tokens" and write it back.
        json::object members;
        members.emplace("tokens", json::object());
        members.emplace("missing", json::array());
        auto pairing = co_await pairing_lock_.lock();
        co_await link.set_global_settings(std::move(members));
        co_return;
    }

    std::string client_id;
    std::string code;
    if (!parse::read_required(*payload, "authorization", client_id) ||
        !parse::read_required(*payload, "code", code)) {
        co_return;
    }
    const json::object arguments{{"id", client_id}, {"code", code}};
    web_app_.send(vorn::build_request("authorization", json::serialize(arguments)));
}

}  // namespace plugin::actions
