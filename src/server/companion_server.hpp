#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "host/host_link.hpp"
#include "host/web_app_link.hpp"
#include "server/server_config.hpp"
#include "shared/plugin_state.hpp"

namespace plugin::server {

// The companion server: serves web-app clients on 127.0.0.1 as `config` says, with `state`
// (tests and benchmarks run several servers in one process). Returns only when the configured
// port is not a port number, after printing "error binding to <address>: not a port number" on
// standard error; the caller then ends the process. When the port cannot be had (another
// program listens on it), prints "error binding to <address>: <reason>" once on standard error,
// tells the settings pages (WebAppLink::port_taken) and tries again every `config.bind_retry`
// until it listens; then prints "listening on <address> now" and the pages' line is as before.
// Every WebSocket upgrade on any path that passes the Host, Origin and client id checks is
// served by serve_connection on a strand of its own on `pool`, once the host's stored global
// settings are in (an upgraded connection that waits longer than `config.settings_wait` for
// them is closed); other HTTP requests get an error status. Broadcasts the requests of `web_app`
// to the connected clients. Runs on the caller's executor (a strand: the main task's); cancelling
// it stops the listener, and open connections run on.
boost::asio::awaitable<void> run_server(host::HostLink link, host::WebAppLink web_app,
                                        ServerConfig config, shared::PluginState& state,
                                        boost::asio::any_io_executor pool);

}  // namespace plugin::server
