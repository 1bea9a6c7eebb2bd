#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "actions/all_actions.hpp"
#include "async/clock.hpp"
#include "files/fatal.hpp"
#include "files/log_file.hpp"
#include "files/write_line.hpp"
#include "main/host_args.hpp"
#include "main/run_plugin.hpp"
#include "main/run_settings.hpp"
#include "platform/arguments.hpp"
#include "platform/end_process.hpp"
#include "platform/process_setup.hpp"
#include "shared/plugin_state.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace asio = boost::asio;
using namespace plugin;

namespace {

// The plugin's lines also go to logs/ in the plugin folder (the working directory), where a
// player finds them; a folder that cannot be written leaves the plugin without that log.
void start_log() {
    auto log = std::make_shared<files::RotatingLog>("logs");
    if (log->ready()) {
        files::copy_lines_to(std::move(log));
    } else {
        files::write_line(STDERR_FILENO, "no log file: the folder logs cannot be written");
    }
}

}  // namespace

int main(int argc, char** argv) {
    platform::prepare_process();
    start_log();

    // Read once: whoever uses one of them is handed it.
    app::RunSettings settings = app::read_run_settings();
    const unsigned threads = settings.threads;
    std::unique_ptr<asio::io_context> io;
    try {
        io = std::make_unique<asio::io_context>(static_cast<int>(threads));
    } catch (const std::exception&) {
        files::fatal("Failed building the Runtime");
    }

    // Never destroyed: worker threads may still use them while the process exits.
    static auto* const state = new shared::PluginState();
    static const auto* const clock = new async::SteadyClock();
    static auto* const caches =
        new actions::KeyCaches(std::move(settings.icon_host), "cache", *clock);

    const std::vector<std::string> arguments = platform::command_line_arguments(argc, argv);
    const std::vector<std::string_view> argument_views(arguments.begin(), arguments.end());
    auto parsed = app::parse_host_args(argument_views);
    if (!parsed.args) files::fatal(parsed.error);

    const app::HostSide host_side = app::make_host_side(*parsed.args, io->get_executor());
    const host::ActionRegistry registry =
        actions::make_action_registry(*state, *caches, host_side.web_app, settings.app);
    int status = 0;
    auto main_task = app::run_plugin(parsed.args->port, registry, *state, host_side,
                                     std::move(settings.server), io->get_executor());
    asio::co_spawn(
        asio::make_strand(*io), std::move(main_task), [&](std::exception_ptr e, int ended) {
            status = ended;
            if (e) {
                status = 1;
                try {
                    std::rethrow_exception(e);
                } catch (const std::exception& ex) {
                    files::write_line(STDERR_FILENO, std::string("main task: ") + ex.what());
                }
            }
            // The host connection has ended: the process ends with it, abandoning
            // whatever tasks still run.
            io->stop();
        });

    std::vector<std::thread> workers;
    for (unsigned i = 1; i < threads; ++i) workers.emplace_back([&] { io->run(); });
    io->run();
    for (auto& t : workers) t.join();
#if defined(__SANITIZE_ADDRESS__)
    // Ending at once skips the leak check that the AddressSanitizer build runs at exit.
    __lsan_do_leak_check();
#endif
    // Tasks that were still running (a web-app connection, a download) are abandoned, not
    // unwound: their frames may hold each other, and the process is ending anyway. What they
    // wait on (the host link above all) is held here until the end, so none of it is lost.
    platform::end_process(status);
}
