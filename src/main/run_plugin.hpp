#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <memory>

#include "host/action_registry.hpp"
#include "host/companion_queue.hpp"
#include "main/host_args.hpp"
#include "shared/plugin_state.hpp"

namespace plugin::app {

// The main task: connects to the host ("cannot connect" stops the process), registers, and runs
// the host connection beside the companion server, returning when either ends: the process's exit
// status, 1 when writing to the host failed and 0 otherwise. Event tasks run on `event_executor`;
// the calling coroutine's executor must be a strand, since it owns the host socket. The companion
// server serves `state`, the state the registry's actions were made with; it outlives the call.
boost::asio::awaitable<int> run_plugin(HostArgs args, const host::ActionRegistry& registry,
                                       shared::PluginState& state,
                                       std::shared_ptr<host::CompanionQueue> companion,
                                       boost::asio::any_io_executor event_executor);

}  // namespace plugin::app
