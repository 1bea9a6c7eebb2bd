#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <string>

#include "async/settle_watch.hpp"
#include "host/action_registry.hpp"
#include "host/command_queue.hpp"
#include "host/host_link.hpp"
#include "host/web_app_link.hpp"
#include "main/host_args.hpp"
#include "server/server_config.hpp"
#include "shared/plugin_state.hpp"

namespace plugin::app {

// The plugin's side of the host connection: the command queue, with the registration and the
// request for the stored global settings queued first, before any task can queue a command; the
// link that the actions and the companion server write through, which knows the devices of the
// registration info; the link to the web app, whose settings pages' messages go to the same
// queue; and the watch that the writer tells of each command sent, which hands freed memory back
// once a burst of commands has ended. The process holds it until it ends: tasks abandoned at the
// end may still wait on the links.
struct HostSide {
    std::shared_ptr<host::CommandQueue> commands;
    host::HostLink link;
    host::WebAppLink web_app;
    std::shared_ptr<async::SettleWatch> sent;
};

// The host's language in the registration info (`-info`'s "application"."language"); "en" when
// it names none.
std::string host_language(const boost::json::object& info);

// Makes the host side for `args`; its commands are sent, and the web app's requests taken, on
// `event_executor`. The dials' texts are read, when the first dial needs them, from the language
// file of the host's language in the working directory (the plugin folder), with English for what
// it lacks.
HostSide make_host_side(const HostArgs& args, boost::asio::any_io_executor event_executor);

// The main task: connects to the host on `port` ("cannot connect" stops the process), and runs
// the host connection of `side` beside the companion server (with `server`, the run's settings),
// returning when either ends: the process's exit status, 1 when writing to the host failed and 0
// otherwise. Event tasks and web-app connections run on `pool`; the calling coroutine's executor
// must be a strand, since it owns the host socket. The companion server serves `state`, the state
// the registry's actions were made with; it outlives the call.
boost::asio::awaitable<int> run_plugin(std::int32_t port, const host::ActionRegistry& registry,
                                       shared::PluginState& state, HostSide side,
                                       server::ServerConfig server,
                                       boost::asio::any_io_executor pool);

}  // namespace plugin::app
