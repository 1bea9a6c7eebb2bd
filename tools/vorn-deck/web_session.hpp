#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <functional>
#include <memory>
#include <string_view>

#include "outbox.hpp"

namespace vorn_deck {

using WebSocket = boost::beast::websocket::stream<boost::beast::tcp_stream>;

// Failure reporter for spawned tasks: one line on standard error, nothing else.
std::function<void(std::exception_ptr)> report_failure(const char* what);

// Runs an open WebSocket until either side ends it: every text frame read goes to `on_frame`,
// every frame queued in `outbox` is written in order. When the peer goes, the outbox is
// closed; when the outbox is closed, the socket is closed with a close frame (`code`).
boost::asio::awaitable<void> run_session(
    WebSocket& socket, const std::shared_ptr<Outbox>& outbox,
    const std::function<void(std::string_view)>& on_frame,
    boost::beast::websocket::close_code code = boost::beast::websocket::close_code::normal);

}  // namespace vorn_deck
