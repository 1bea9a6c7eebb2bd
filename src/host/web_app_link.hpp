#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "async/clock.hpp"
#include "host/command_queue.hpp"

namespace plugin::host {

// The link to the web app, one per process, made at start and handed to the companion server,
// the dispatcher and the keys that send requests; cheap to copy, every copy the same link. It
// carries the keys' requests to the companion server, and keeps the link's state as the
// settings pages show it (CompanionStatus), sent to the open pages with `commands`. Any thread;
// nothing waits for the host or the web app. Locks: docs/ARCHITECTURE.md, "Locks and their
// order".
class WebAppLink {
public:
    // Requests wake their consumer on `executor`; the pages' messages are timed on `clock`.
    WebAppLink(boost::asio::any_io_executor executor, std::shared_ptr<CommandQueue> commands,
               std::shared_ptr<const async::Clock> clock);

    // Appends a request text for the web app; never waits.
    void send(std::string request) const;
    // Takes the oldest request, waiting for one (the companion server, the one consumer, whose
    // copy of the link outlives the wait).
    boost::asio::awaitable<std::optional<std::string>> next_request() const;
    // Takes the oldest request if there is one, without waiting.
    std::optional<std::string> try_next_request() const;

    // For the companion server: a web-app connection opened or closed, an update from a web app
    // arrived, the port is taken by another program (while the server tries again) or (none)
    // listened on now. The open pages that show the link get the new state (at most once a
    // second a page).
    boost::asio::awaitable<void> connected() const;
    boost::asio::awaitable<void> disconnected() const;
    boost::asio::awaitable<void> updated() const;
    boost::asio::awaitable<void> port_taken(std::optional<std::uint16_t> port) const;

    // For the dispatcher: the settings page of `context`, a key of `action` whose page shows the
    // link, appeared or disappeared.
    boost::asio::awaitable<void> page_appeared(std::string action, std::string context) const;
    void page_disappeared(std::string_view context) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace plugin::host
