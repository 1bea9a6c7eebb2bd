#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <cstdint>
#include <memory>
#include <optional>

#include "async/settle_watch.hpp"
#include "host/action_registry.hpp"
#include "host/command_queue.hpp"
#include "host/host_link.hpp"
#include "host/web_app_link.hpp"

namespace plugin::app {

using HostSocket = boost::beast::websocket::stream<boost::beast::tcp_stream>;

// Opens ws://localhost:<port>/, trying every address that "localhost" resolves to; nothing when
// none of them accepts. The socket runs on the calling coroutine's executor.
boost::asio::awaitable<std::optional<HostSocket>> connect_to_host(std::int32_t port);

// Runs the open host connection: the writer sends `commands` in order, telling `sent` of each,
// the reader stamps each decoded event and starts one task for it on `event_executor`
// (handle_event, with `web_app`).
// Returns when either side ends, after printing "done", "no error" or "error: ..." on standard
// output: true for a normal end (also when cancelled), after which `commands` drops later commands
// quietly; false when writing failed, after which a later command stops the process with "Cannot
// send message". A failed read stops the process with "read error".
boost::asio::awaitable<bool> run_host_connection(HostSocket& socket, host::HostLink link,
                                                 host::WebAppLink web_app,
                                                 std::shared_ptr<host::CommandQueue> commands,
                                                 std::shared_ptr<async::SettleWatch> sent,
                                                 const host::ActionRegistry& registry,
                                                 boost::asio::any_io_executor event_executor);

}  // namespace plugin::app
