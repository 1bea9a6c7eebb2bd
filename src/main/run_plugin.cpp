#include "main/run_plugin.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/this_coro.hpp>
#include <chrono>

#include "async/clock.hpp"
#include "files/fatal.hpp"
#include "host/dial_texts.hpp"
#include "host/dispatch_link.hpp"
#include "host/host_commands.hpp"
#include "main/host_connection.hpp"
#include "platform/memory_release.hpp"
#include "platform/read_whole_file.hpp"
#include "server/companion_server.hpp"

namespace plugin::app {
namespace asio = boost::asio;

std::string host_language(const boost::json::object& info) {
    const auto* application = info.if_contains("application");
    const auto* fields = application ? application->if_object() : nullptr;
    const auto* language = fields ? fields->if_contains("language") : nullptr;
    return language && language->is_string() ? std::string(language->get_string()) : "en";
}

namespace {

// The dials' texts from the plugin folder's language files (the working directory); a file
// that cannot be read gives none of its own.
host::DialTexts read_dial_texts(const std::string& language) {
    const auto chosen = platform::read_whole_file(host::language_file(language));
    const auto english = platform::read_whole_file("en.json");
    return host::parse_dial_texts(chosen.bytes, english.bytes);
}

}  // namespace

HostSide make_host_side(const HostArgs& args, asio::any_io_executor event_executor) {
    auto commands = std::make_shared<host::CommandQueue>(event_executor);
    commands->push(host::commands::registration(args.register_event, args.plugin_uuid));
    commands->push(host::commands::get_global_settings(args.plugin_uuid));
    auto clock = std::make_shared<async::SteadyClock>();
    host::HostLink link(
        args.plugin_uuid, commands, clock, event_executor,
        [language = host_language(args.info)] { return read_dial_texts(language); });
    // The devices connected at start; the host tells of later ones with deviceDidConnect.
    host::DispatchLink(link).devices().take_info(args.info);
    host::WebAppLink web_app(event_executor, commands, clock);
    // A burst of work (a large icon, a flood of presses or updates) ends with commands sent: a
    // quarter of a second after the last, what the burst left freed in the allocator goes back
    // to the system, if the process has grown by a MiB since the last time.
    auto sent = async::SettleWatch::make(std::move(event_executor), std::move(clock),
                                         std::chrono::milliseconds(250),
                                         [] { platform::release_freed_memory(1 << 20); });
    return HostSide{std::move(commands), std::move(link), std::move(web_app), std::move(sent)};
}

asio::awaitable<int> run_plugin(std::int32_t port, const host::ActionRegistry& registry,
                                shared::PluginState& state, HostSide side,
                                server::ServerConfig server, asio::any_io_executor pool) {
    auto socket = co_await connect_to_host(port);
    if (!socket) files::fatal("cannot connect");

    // The process ends as soon as either ends: the host connection, or the companion server
    // (which returns only when its configured port is not a port number; a port that another
    // program holds it waits for).
    using namespace asio::experimental::awaitable_operators;
    auto ended =
        co_await (run_host_connection(*socket, side.link, side.web_app, side.commands, side.sent,
                                      registry, pool) ||
                  server::run_server(side.link, side.web_app, std::move(server), state, pool));
    co_return ended.index() == 0 && !std::get<0>(ended) ? 1 : 0;
}

}  // namespace plugin::app
