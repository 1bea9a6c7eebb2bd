/*
 * Joins two independent paths behind one shared state. Requests go through a queue, pushed by send
 * and popped by next_request or try_next_request. Connection, port and page events are passed on
 * to the status object, which does the work. Copies of the link share the state through a
 * shared_ptr, so the methods can be const and still change what every copy sees.
 */
#include "host/web_app_link.hpp"

#include "async/async_queue.hpp"
#include "host/companion_status.hpp"

namespace plugin::host {

struct WebAppLink::State {
    State(boost::asio::any_io_executor executor, std::shared_ptr<CommandQueue> commands,
          std::shared_ptr<const async::Clock> clock)
        : requests(std::move(executor)),
          status(std::make_shared<CompanionStatus>(std::move(commands), std::move(clock))) {}

    async::AsyncQueue<std::string> requests;
    const std::shared_ptr<CompanionStatus> status;
};

WebAppLink::WebAppLink(boost::asio::any_io_executor executor,
                       std::shared_ptr<CommandQueue> commands,
                       std::shared_ptr<const async::Clock> clock)
    : state_(std::make_shared<State>(std::move(executor), std::move(commands), std::move(clock))) {}

void WebAppLink::send(std::string request) const {
    state_->requests.push(std::move(request));
}

boost::asio::awaitable<std::optional<std::string>> WebAppLink::next_request() const {
    // This is no coroutine but hands on the queue's own awaitable, so nothing here keeps the state
    // alive during the wait.
    return state_->requests.pop();
}

std::optional<std::string> WebAppLink::try_next_request() const {
    return state_->requests.try_pop();
}

boost::asio::awaitable<void> WebAppLink::connected() const {
    // The copy lives in the coroutine's frame and keeps the status alive across the wait, even if
    // this link is destroyed meanwhile. The link itself must last until the coroutine first runs,
    // as `state_` is read only then.
    auto status = state_->status;
    co_await status->connection_opened();
}

boost::asio::awaitable<void> WebAppLink::disconnected() const {
    auto status = state_->status;
    co_await status->connection_closed();
}

boost::asio::awaitable<void> WebAppLink::updated() const {
    auto status = state_->status;
    co_await status->update_arrived();
}

boost::asio::awaitable<void> WebAppLink::port_taken(std::optional<std::uint16_t> port) const {
    auto status = state_->status;
    co_await status->port_state(port);
}

boost::asio::awaitable<void> WebAppLink::page_appeared(std::string action,
                                                       std::string context) const {
    auto status = state_->status;
    co_await status->page_appeared(std::move(action), std::move(context));
}

void WebAppLink::page_disappeared(std::string_view context) const {
    state_->status->page_disappeared(context);
}

}  // namespace plugin::host
