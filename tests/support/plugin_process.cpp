/*
 * Starts the plugin executable under test, directly or through a launcher, by working out the
 * program, arguments, environment and working directory and handing them to the Process base. The
 * paths and the launcher come from environment variables read afresh on every call, with
 * build-time macros or nothing as the fallback. The program and its argument list are built by two
 * helpers that both consult launcher(), so a change to one has to be matched in the other.
 */
#include "support/plugin_process.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace plugin::test {

namespace {

// A TCP port on 127.0.0.1 that was free a moment ago.
std::string free_loopback_port() {
    // The port in the zeroed address stays 0, which makes bind() pick a free port; getsockname()
    // then tells which one. The socket is closed before returning so that the child can bind the
    // port itself.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("cannot open a socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(fd);
    if (!ok) throw std::runtime_error("cannot find a free port");
    // The kernel stores the port in network byte order: without ntohs, port 8080 (0x1F90) would
    // read as 36895 (0x901F) on a little-endian machine.
    return std::to_string(ntohs(address.sin_port));
}

// Every plugin serves the companion link: processes of parallel tests must not share a port.
Environment with_companion_port(Environment env) {
    // Only the key is looked at: an entry without a value also counts as named, so a test can
    // remove the variable from the child without a port being chosen for it.
    if (!env.contains("VORN_COMPANION_PORT")) env["VORN_COMPANION_PORT"] = free_loopback_port();
    return env;
}

// The value of the environment variable `name`, or `fallback` when it is unset or empty.
std::string setting(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// The launcher's program and arguments, then the executable and `args`.
std::vector<std::string> launched(std::vector<std::string> args) {
    // With the launcher "run -q" and args {"-port", "1"} the result is {"-q", executable, "-port",
    // "1"}. The launcher's first word is dropped because Process puts the program itself in front
    // as argv[0].
    std::vector<std::string> all = PluginProcess::launcher();
    if (all.empty()) return args;
    all.erase(all.begin());
    all.push_back(PluginProcess::executable().string());
    all.insert(all.end(), std::make_move_iterator(args.begin()),
               std::make_move_iterator(args.end()));
    return all;
}

std::filesystem::path launched_program() {
    const auto launcher = PluginProcess::launcher();
    if (launcher.empty()) return PluginProcess::executable();
    return launcher.front();
}

}  // namespace

std::filesystem::path PluginProcess::executable() {
    return setting("VORN_TEST_PLUGIN_EXE", VORN_TEST_PLUGIN_EXE);
}

std::filesystem::path PluginProcess::plugin_dir() {
    return setting("VORN_TEST_PLUGIN_DIR", VORN_TEST_PLUGIN_DIR);
}

std::vector<std::string> PluginProcess::launcher() {
    std::vector<std::string> words;
    std::istringstream text(setting("VORN_TEST_LAUNCHER", ""));
    // Extraction skips runs of whitespace, so no empty words arise; quotes have no meaning here,
    // and a single argument cannot contain a space.
    for (std::string word; text >> word;) words.push_back(word);
    return words;
}

bool PluginProcess::windows_build() {
    return executable().extension() == ".exe";
}

std::string windows_path(const std::filesystem::path& path) {
    // Made absolute first, against this process's working directory, because the drive prefix
    // needs a path from the root: /tmp/a becomes Z:\tmp\a.
    std::string text = "Z:" + std::filesystem::absolute(path).string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

std::vector<std::string> PluginProcess::host_args(unsigned short port, std::string uuid,
                                                  std::string register_event) {
    return {
        "-port",
        std::to_string(port),
        "-pluginUUID",
        std::move(uuid),
        "-registerEvent",
        std::move(register_event),
        "-info",
        R"({"application":{"platform":"linux","version":"6.5"},"plugin":{"uuid":"com.vorn.streamdeck","version":"0.1.0"},"devices":[{"id":"DEVICE1","type":0,"size":{"columns":5,"rows":3}}]})"};
}

PluginProcess::PluginProcess(std::vector<std::string> args, Environment env,
                             std::filesystem::path working_dir, Streams streams)
    : Process(launched_program(), launched(std::move(args)), with_companion_port(std::move(env)),
              working_dir.empty() ? plugin_dir() : working_dir, streams) {}

// Links only the top level: a subfolder becomes one link, so writing below it reaches the built
// folder. `folder` may exist already, but create_symlink throws when an entry's name is taken in
// it. A link stores the path as plugin_dir() gives it, so a relative one would be resolved from
// `folder`.
void link_plugin_folder(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(PluginProcess::plugin_dir())) {
        if (entry.path().filename() == "cache") continue;
        std::filesystem::create_symlink(entry.path(), folder / entry.path().filename());
    }
}

}  // namespace plugin::test
