#include "main/run_plugin.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/this_coro.hpp>

#include "async/clock.hpp"
#include "files/fatal.hpp"
#include "host/host_commands.hpp"
#include "host/host_link.hpp"
#include "main/host_connection.hpp"
#include "server/companion_server.hpp"

namespace plugin::app {
namespace asio = boost::asio;

asio::awaitable<int> run_plugin(HostArgs args, const host::ActionRegistry& registry,
                                shared::PluginState& state,
                                std::shared_ptr<host::CompanionQueue> companion,
                                asio::any_io_executor event_executor) {
    auto socket = co_await connect_to_host(args.port);
    if (!socket) files::fatal("cannot connect");

    // Registration and the request for the stored global settings go first, before any task
    // can queue a command.
    auto commands = std::make_shared<host::CommandQueue>(event_executor);
    commands->push(host::commands::registration(args.register_event, args.plugin_uuid));
    commands->push(host::commands::get_global_settings(args.plugin_uuid));

    host::HostLink link(args.plugin_uuid, commands, companion,
                        std::make_shared<async::SteadyClock>());

    // The process ends as soon as either ends: the host connection, or the companion server
    // (which returns only when it cannot listen).
    using namespace asio::experimental::awaitable_operators;
    auto ended = co_await (run_host_connection(*socket, link, commands, registry, event_executor) ||
                           server::start_server(link, std::move(companion), state));
    co_return ended.index() == 0 && !std::get<0>(ended) ? 1 : 0;
}

}  // namespace plugin::app
