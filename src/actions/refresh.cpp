#include "actions/refresh.hpp"

#include "vorn/request.hpp"

namespace plugin::actions {

boost::asio::awaitable<void> RefreshAction::key_down(host::HostEvent, host::HostLink) {
    web_app().send(vorn::build_request("refresh"));
    co_return;
}

boost::asio::awaitable<void> RefreshAction::key_up(host::HostEvent event, host::HostLink link) {
    link.show_ok(event.context);
    co_return;
}

}  // namespace plugin::actions
