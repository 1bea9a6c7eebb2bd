/*
 * Queues a "refresh" request on the press and lets the release answer with what was recorded for
 * that press.
 */
#include "actions/refresh.hpp"

#include "vorn/request.hpp"

namespace plugin::actions {

boost::asio::awaitable<void> RefreshAction::key_down(host::HostEvent event, host::HostLink link) {
    send_on_press(event, link, vorn::build_request("refresh"));
    co_return;
}

boost::asio::awaitable<void> RefreshAction::key_up(host::HostEvent event, host::HostLink link) {
    co_await answer_release(event, link);
}

}  // namespace plugin::actions
