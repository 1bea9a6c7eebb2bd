#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace plugin::test {

// The built plugin executable run as the host runs it: in the built plugin folder as working
// directory, with the given arguments and extra environment. Standard output and error go to
// files read back by `out()` and `err()`. The destructor kills a process still running. Unless
// `env` names VORN_COMPANION_PORT, the process gets a free companion port of its own.
class PluginProcess {
public:
    // Where the process's standard output and error go: files read back by out() and err(),
    // pipes whose reading ends are already closed, or nowhere (both descriptors closed).
    enum class Streams { files, closed_pipes, closed };

    PluginProcess(std::vector<std::string> args, std::map<std::string, std::string> env = {},
                  std::filesystem::path working_dir = {}, Streams streams = Streams::files);
    ~PluginProcess();
    PluginProcess(const PluginProcess&) = delete;
    PluginProcess& operator=(const PluginProcess&) = delete;

    // The host's usual command line for a host listening on `port`.
    static std::vector<std::string> host_args(unsigned short port, std::string uuid = "PLUGIN-UUID",
                                              std::string register_event = "registerPlugin");

    int pid() const { return pid_; }
    // Waits for the process to end; its exit status (or 128 + signal), nothing on timeout.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool running();
    void kill();
    std::string out() const;
    std::string err() const;

    // The executable and the plugin folder of this build.
    static std::filesystem::path executable();
    static std::filesystem::path plugin_dir();

private:
    int pid_ = -1;
    std::optional<int> status_;
    std::filesystem::path out_path_;
    std::filesystem::path err_path_;
};

}  // namespace plugin::test
