// vorn-deck: a Stream Deck simulator that runs the plugin as the host does and shows its keys
// in the browser, with a demo web app and a demo icon host so the keys have data to show.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "child_process.hpp"
#include "deck.hpp"
#include "demo_icons.hpp"
#include "host_server.hpp"
#include "http_files.hpp"
#include "icon_host.hpp"
#include "local_ca.hpp"
#include "manifest.hpp"
#include "options.hpp"
#include "page_server.hpp"
#include "plugin_runner.hpp"
#include "random_id.hpp"
#include "web_session.hpp"

namespace asio = boost::asio;
namespace json = boost::json;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;

namespace vorn_deck {
namespace {

// Port 0 lets the system choose a free port, which the caller reads back from local_endpoint. A
// failing step throws boost::system::system_error, which listen_as_before relies on.
tcp::acceptor listen_on_loopback(asio::io_context& io, unsigned short port) {
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
    tcp::acceptor acceptor(io);
    acceptor.open(endpoint.protocol());
    // Set before bind, so that a restart can take its port again while connections of the previous
    // run are still winding down.
    acceptor.set_option(tcp::acceptor::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen();
    return acceptor;
}

// The port kept in `file` by an earlier run, or 0.
unsigned short port_used_before(const fs::path& file) {
    unsigned value = 0;
    if (auto text = read_whole_file(file)) {
        auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
        if (ec != std::errc{} || value >= 65536) value = 0;
    }
    return static_cast<unsigned short>(value);
}

// A listener on `port` when it is free, else on any free port.
tcp::acceptor listen_preferring(asio::io_context& io, unsigned short port) {
    if (port != 0) {
        try {
            return listen_on_loopback(io, port);
        } catch (const boost::system::system_error&) {
        }
    }
    return listen_on_loopback(io, 0);
}

void remember_port(const fs::path& file, const tcp::acceptor& acceptor) {
    std::ofstream(file, std::ios::trunc) << acceptor.local_endpoint().port() << '\n';
}

// The page's listener: on the port asked for with --port, which must be free, else on the
// port of the last run (so that an open tab finds the simulator again), else on any. Opened
// before anything is written, so that a port in use leaves no trace.
tcp::acceptor listen_for_page(asio::io_context& io, const Options& options) {
    if (options.port == 0) {
        return listen_preferring(io, port_used_before(options.data_dir / "page-port"));
    }
    try {
        return listen_on_loopback(io, options.port);
    } catch (const boost::system::system_error& e) {
        const std::string port = std::to_string(options.port);
        if (e.code() == boost::asio::error::address_in_use) {
            throw std::runtime_error("port " + port +
                                     " on 127.0.0.1 is in use by another program (another "
                                     "vorn-deck?): end it, or give another port with --port");
        }
        throw std::runtime_error("cannot listen on port " + port + " of 127.0.0.1 (" +
                                 e.code().message() + "): give another port with --port");
    }
}

// Holds an exclusive lock on the data folder for the life of the process: two simulators
// writing one store would undo each other's changes.
class DataFolderLock {
public:
    // LOCK_NB makes a second simulator fail at once instead of waiting. O_CLOEXEC keeps the
    // descriptor out of the programs started later, which could otherwise hold the lock after this
    // process has ended.
    explicit DataFolderLock(const fs::path& data_dir)
        : fd_(::open((data_dir / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            throw std::runtime_error("another vorn-deck uses the data folder " + data_dir.string() +
                                     " (give another with --data)");
        }
    }
    // Closing the descriptor releases the lock; the "lock" file itself stays in the folder.
    ~DataFolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

private:
    int fd_;
};

// A port on 127.0.0.1 that was free a moment ago, for the plugin's companion server.
unsigned short free_port(asio::io_context& io) {
    // The temporary acceptor closes at the end of this statement, which leaves the port for the
    // plugin to bind.
    return listen_on_loopback(io, 0).local_endpoint().port();
}

// How a plugin process ended, for the log: its exit status, or the signal that ended it.
std::string ended_text(int status) {
    if (status > 128 && status < 128 + NSIG) {
        const int signal = status - 128;
        const char* name = sigabbrev_np(signal);
        return "the plugin was ended by signal " + std::to_string(signal) +
               (name ? " (SIG" + std::string(name) + ")" : std::string());
    }
    return "the plugin ended with status " + std::to_string(status);
}

std::string seconds_text(milliseconds wait) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(wait.count()) / 1000.0);
    return text;
}

// For files the simulator cannot start without: an unreadable one becomes an exception naming it.
std::string read_text(const fs::path& file) {
    auto text = read_whole_file(file);
    if (!text) throw std::runtime_error("cannot read " + file.string());
    return *text;
}

// Tries the PATH folders in order and returns the first executable match: "/a:/b" with "node"
// tries "/a/node", then "/b/node". Without a PATH it looks in /usr/bin and /bin.
fs::path find_program(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/bin:/bin";
    while (!dirs.empty()) {
        const auto colon = dirs.find(':');
        const fs::path candidate = fs::path(dirs.substr(0, colon)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }
    throw std::runtime_error("cannot find " + std::string(name) + " in PATH");
}

// Renders the page once it is ready with headless Chromium, through the Node script; the
// browser's profile, home and temporary files stay in the data folder and go afterwards.
asio::awaitable<int> take_screenshot(const Options& options, std::string url, Deck& deck) {
    const fs::path browser_dir = options.data_dir / "browser";
    // Clears what an interrupted run may have left, so the browser starts with a fresh profile. A
    // failure here throws, unlike the clean-up at the end.
    fs::remove_all(browser_dir);
    for (const char* sub : {"home", "tmp", "cache", "config"}) {
        fs::create_directories(browser_dir / sub);
    }
    ChildCommand command;
    command.program = find_program("node");
    // The order is the script, the page address, the picture to write and the browser profile. The
    // picture's path is made absolute because the child runs in the data folder, where a relative
    // path would mean another place.
    command.args = {(options.scripts_dir / "screenshot.mjs").string(), url,
                    fs::absolute(*options.screenshot).string(), (browser_dir / "profile").string()};
    command.working_dir = options.data_dir;
    command.env = {{"HOME", (browser_dir / "home").string()},
                   {"TMPDIR", (browser_dir / "tmp").string()},
                   {"XDG_CACHE_HOME", (browser_dir / "cache").string()},
                   {"XDG_CONFIG_HOME", (browser_dir / "config").string()}};
    ChildProcess child(co_await asio::this_coro::executor, command);
    // Output is read before the wait, since a child blocked on a full pipe would not exit.
    co_await child.read_output([&](bool, std::string line) {
        std::cerr << "screenshot: " << line << '\n';
        deck.log("screenshot", line);
    });
    const int status = co_await child.wait();
    std::error_code ignored;
    // Errors are ignored so that leftover files do not hide the script's own status.
    fs::remove_all(browser_dir, ignored);
    co_return status;
}

int run(const Options& options) {
    const PluginManifest manifest = read_manifest(options.plugin_dir);
    // Each layout names its model; a later one replaces an earlier one of the same model.
    Layouts layouts;
    for (const auto& file : options.layouts) {
        std::string text = read_text(file);
        try {
            layouts[device_from_layout(text).model] = std::move(text);
        } catch (const std::runtime_error& e) {
            throw std::runtime_error(file.string() + ": " + e.what());
        }
    }
    const LocalCa ca("vorn-deck local CA");
    asio::ssl::context tls = icon_host_tls(ca);
    const IconSet icons = draw_demo_icons(read_text(options.page_dir / "demo-catalogue.json"));

    // Everything that the coroutines below refer to is declared before the I/O context, so
    // that their frames, destroyed with the context, never outlive it.
    std::optional<Deck> deck;
    PageSite site;
    asio::io_context io;
    tcp::acceptor page_acceptor = listen_for_page(io, options);

    fs::create_directories(options.data_dir);
    const DataFolderLock lock(options.data_dir);
    if (options.port == 0) remember_port(options.data_dir / "page-port", page_acceptor);
    const DeckStore store(options.data_dir / "deck.json");
    if (options.reset) fs::remove(store.file());
    std::string problem;
    DeckRecord record = store.load(layouts, problem);
    record.model = options.model;
    store.save(record);
    const fs::path ca_file = options.data_dir / "ca.pem";
    ca.write_certificate(ca_file);

    // The icon host keeps its port because the plugin caches icons by their whole address,
    // port included.
    const fs::path icon_port_file = options.data_dir / "icon-host-port";
    tcp::acceptor icon_acceptor = listen_preferring(io, port_used_before(icon_port_file));
    remember_port(icon_port_file, icon_acceptor);
    tcp::acceptor host_acceptor = listen_on_loopback(io, 0);
    const unsigned short host_port = host_acceptor.local_endpoint().port();
    const unsigned short page_port = page_acceptor.local_endpoint().port();
    const unsigned short icon_port = icon_acceptor.local_endpoint().port();
    const unsigned short companion_port = free_port(io);
    const std::string page_origin = "http://127.0.0.1:" + std::to_string(page_port);
    const std::string icon_host = "https://127.0.0.1:" + std::to_string(icon_port);

    // `run` names this run of the simulator: a page that reconnects tells from it whether the
    // simulator started again meanwhile.
    PageConfig config{json::object{{"run", random_hex()},
                                   {"hostPort", host_port},
                                   {"companionPort", companion_port},
                                   {"appUrl", page_origin},
                                   {"iconHost", icon_host},
                                   {"dataDir", fs::absolute(options.data_dir).string()},
                                   {"pluginDir", fs::absolute(options.plugin_dir).string()},
                                   {"screenshot", options.screenshot.has_value()}}};
    deck.emplace(manifest, store, std::move(record), std::move(config));
    deck->set_language(options.language);
    if (!problem.empty()) {
        const std::string line = "the stored deck could not be read (" + problem +
                                 "); it is kept as deck.json.damaged and the deck starts again "
                                 "from the layout";
        std::cerr << "vorn-deck: " << line << '\n';
        deck->log("host", line);
    }

    site = PageSite{options.page_dir, options.plugin_dir, options.kinds_file,
                    &icons,           random_hex(),       page_port};
    asio::co_spawn(io, serve_host_port(host_acceptor, *deck), report_failure("host port"));
    asio::co_spawn(io, serve_page_port(page_acceptor, *deck, site), report_failure("page port"));
    asio::co_spawn(io, serve_icon_host(icon_acceptor, tls, icons, *deck),
                   report_failure("icon host"));

    ChildCommand plugin;
    plugin.program = fs::absolute(options.plugin_dir / manifest.code_path);
    plugin.working_dir = fs::absolute(options.plugin_dir);
    plugin.env = {{"VORN_COMPANION_PORT", std::to_string(companion_port)},
                  {"VORN_APP_URL", page_origin},
                  {"VORN_APP_BETA_URL", page_origin},
                  {"VORN_ICON_HOST", icon_host},
                  {"SSL_CERT_FILE", fs::absolute(ca_file).string()},
                  {"VORN_OPEN_COMMAND", (options.tools_dir / "vorn-deck-open").string()},
                  {"VORN_DECK_OPENER", page_origin + "/opened/" + site.opener_key}};
    RunnerEvents events;
    events.starting = [&](const std::string& uuid) {
        deck->plugin_starting(uuid);
        deck->plugin_status(json::object{{"status", "starting"}});
    };
    events.started = [&](int pid) {
        deck->plugin_status(json::object{{"status", "running"}, {"pid", pid}});
    };
    events.output = [&](bool from_error, std::string line) {
        std::cerr << "plugin " << (from_error ? "stderr" : "stdout") << ": " << line << '\n';
        deck->log(from_error ? "stderr" : "stdout", line);
    };
    events.exited = [&](const PluginEnd& end) {
        if (end.cause == EndCause::stop) {
            deck->log("host", "the plugin was ended: the simulator stops");
            deck->plugin_status(json::object{{"status", "stopped"}});
        } else if (end.cause == EndCause::restart) {
            deck->log("host", "restarting the plugin, as asked");
            deck->plugin_status(json::object{{"status", "restarting"}});
        } else {
            deck->log("host", ended_text(end.status) + "; it starts again in " +
                                  seconds_text(end.restart_in));
            deck->plugin_status(json::object{
                {"status", "exited"}, {"code", end.status}, {"restartIn", end.restart_in.count()}});
        }
    };
    events.failed = [&](const std::string& why, milliseconds retry_in) {
        std::cerr << "vorn-deck: " << why << '\n';
        deck->log("host", why);
        deck->plugin_status(
            json::object{{"status", "failed"}, {"error", why}, {"restartIn", retry_in.count()}});
    };
    PluginRunner runner(
        io.get_executor(), plugin,
        [&](const std::string& uuid) {
            return std::vector<std::string>{"-port", std::to_string(host_port), "-pluginUUID",
                                            uuid,    "-registerEvent",          "registerPlugin",
                                            "-info", deck->info_json()};
        },
        Backoff{}, std::move(events));
    deck->on_restart_request([&] { runner.restart_now(); });

    int exit_code = 0;
    const auto shut_down = [&] {
        if (runner.stopped()) return;
        // The keys keep what the plugin drew while the simulator goes: the pages show it until
        // the simulator is back.
        deck->stopping();
        runner.stop();
        boost::system::error_code ignored;
        host_acceptor.close(ignored);
        page_acceptor.close(ignored);
        icon_acceptor.close(ignored);
    };
    asio::co_spawn(io, runner.run(), [&](std::exception_ptr e) {
        report_failure("plugin runner")(e);
        io.stop();
    });
    asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](boost::system::error_code ec, int) {
        if (!ec) shut_down();
    });

    const std::string url = page_origin + "/";
    std::cout << "vorn-deck: open " << url << "  (data: " << fs::absolute(options.data_dir).string()
              << ")" << std::endl;
    if (options.screenshot) {
        asio::co_spawn(io, take_screenshot(options, url, *deck),
                       [&](std::exception_ptr e, int status) {
                           report_failure("screenshot")(e);
                           exit_code = e ? 1 : status;
                           if (exit_code == 0) {
                               std::cout << "vorn-deck: screenshot written to "
                                         << fs::absolute(*options.screenshot).string() << std::endl;
                           }
                           shut_down();
                       });
    }
    io.run();
    return exit_code;
}

}  // namespace
}  // namespace vorn_deck

int main(int argc, char** argv) {
    using namespace vorn_deck;
    // A page that closes mid-write must not end the simulator.
    ::signal(SIGPIPE, SIG_IGN);
    Options defaults;
    defaults.plugin_dir = VORN_DECK_PLUGIN_DIR;
    defaults.layouts = {VORN_DECK_LAYOUT, VORN_DECK_PLUS_LAYOUT};
    defaults.data_dir = VORN_DECK_DATA_DIR;
    defaults.page_dir = VORN_DECK_PAGE_DIR;
    defaults.kinds_file = VORN_DECK_KINDS_FILE;
    defaults.scripts_dir = VORN_DECK_SCRIPTS_DIR;
    defaults.tools_dir = fs::canonical("/proc/self/exe").parent_path();
    Options options;
    try {
        options = parse_options(std::vector<std::string>(argv + 1, argv + argc), defaults);
    } catch (const std::invalid_argument& e) {
        std::cerr << "vorn-deck: " << e.what() << "\n" << usage();
        return 2;
    }
    if (options.help) {
        std::cout << usage();
        return 0;
    }
    try {
        return run(options);
    } catch (const std::exception& e) {
        std::cerr << "vorn-deck: " << e.what() << '\n';
        return 1;
    }
}
