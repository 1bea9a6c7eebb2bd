#include "support/plugin_process.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace plugin::test {

namespace {

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::filesystem::path fresh_output_path(const char* what) {
    static std::atomic<int> counter{0};
    auto dir = std::filesystem::temp_directory_path() / "vorn-plugin-tests";
    std::filesystem::create_directories(dir);
    return dir / (std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + what);
}

// A TCP port on 127.0.0.1 that was free a moment ago.
std::string free_loopback_port() {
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
    return std::to_string(ntohs(address.sin_port));
}

}  // namespace

std::filesystem::path PluginProcess::executable() {
    return VORN_TEST_PLUGIN_EXE;
}
std::filesystem::path PluginProcess::plugin_dir() {
    return VORN_TEST_PLUGIN_DIR;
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

PluginProcess::PluginProcess(std::vector<std::string> args, std::map<std::string, std::string> env,
                             std::filesystem::path working_dir, Streams streams)
    : out_path_(fresh_output_path("out")), err_path_(fresh_output_path("err")) {
    if (working_dir.empty()) working_dir = plugin_dir();
    // Every plugin serves the companion link: processes of parallel tests must not share a port.
    if (!env.contains("VORN_COMPANION_PORT")) env["VORN_COMPANION_PORT"] = free_loopback_port();

    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        auto name = entry.substr(0, entry.find('='));
        if (!env.contains(name)) env_strings.push_back(std::move(entry));
    }
    for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);

    const std::string exe = executable().string();
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    int pipe_ends[2] = {-1, -1};
    if (streams == Streams::files) {
        posix_spawn_file_actions_addopen(&actions, 1, out_path_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_path_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    } else if (streams == Streams::closed_pipes) {
        if (::pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 2);
        // The reading end is closed before the process writes anything.
        ::close(pipe_ends[0]);
    } else {
        posix_spawn_file_actions_addclose(&actions, 1);
        posix_spawn_file_actions_addclose(&actions, 2);
    }
    posix_spawn_file_actions_addchdir_np(&actions, working_dir.c_str());
    const int rc = posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (pipe_ends[1] >= 0) ::close(pipe_ends[1]);
    if (rc != 0) throw std::runtime_error("cannot start " + exe);
}

PluginProcess::~PluginProcess() {
    if (running()) kill();
    std::error_code ec;
    std::filesystem::remove(out_path_, ec);
    std::filesystem::remove(err_path_, ec);
}

std::optional<int> PluginProcess::wait_exit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!status_) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
}

bool PluginProcess::running() {
    return !wait_exit(std::chrono::milliseconds(0));
}

void PluginProcess::kill() {
    if (status_) return;
    ::kill(pid_, SIGKILL);
    wait_exit(std::chrono::seconds(10));
}

std::string PluginProcess::out() const {
    return slurp(out_path_);
}
std::string PluginProcess::err() const {
    return slurp(err_path_);
}

}  // namespace plugin::test
