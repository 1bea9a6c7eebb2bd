/*
 * Runs a child with posix_spawn and follows it by polling. The constructor merges the environment,
 * redirects the streams and starts the program; wait_exit() is the one place that reaps the child,
 * and running(), stop(), kill() and first_line() all go through it. The exit status is kept once
 * known, and later calls answer from it without touching the pid again. Output travels through two
 * temporary files that belong to the object and go with it.
 */
#include "support/process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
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

// A file that does not exist reads as an empty string, which is what out() and err() give when the
// streams do not go to files.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The pid keeps parallel test processes apart and the counter the calls within one: the first
// child of process 4711 gets 4711-0-out and 4711-1-err.
std::filesystem::path fresh_output_path(const char* what) {
    static std::atomic<int> counter{0};
    auto dir = std::filesystem::temp_directory_path() / "vorn-plugin-tests";
    std::filesystem::create_directories(dir);
    return dir / (std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + what);
}

}  // namespace

Process::Process(const std::filesystem::path& executable, std::vector<std::string> args,
                 const Environment& env, const std::filesystem::path& working_dir, Streams streams)
    : out_path_(fresh_output_path("out")), err_path_(fresh_output_path("err")) {
    std::vector<std::string> env_strings;
    // Inherited variables named in `env` are left out here, whether they are to be replaced or
    // removed; the loop after this one adds back only those with a value. Thus no name appears
    // twice.
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        auto name = entry.substr(0, entry.find('='));
        if (!env.contains(name)) env_strings.push_back(std::move(entry));
    }
    for (const auto& [k, v] : env) {
        if (v) env_strings.push_back(k + "=" + *v);
    }

    // argv and envp hold bare pointers into `exe`, `args` and `env_strings`, so these must stay
    // unchanged until posix_spawn returns. The pointers into `env_strings` are taken only once it
    // is full, as growing it could move the text.
    const std::string exe = executable.string();
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);

    // The child carries these actions out in the order they are added. The pipe has to be
    // duplicated onto 1 and 2 before the descriptors above 2 are closed.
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
        // The duplicates made by dup2 do not carry the close-on-exec flag, so the child keeps 1
        // and 2. With no reader left, its writes raise SIGPIPE, or fail with EPIPE where it
        // ignores that signal.
        if (::pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 2);
        // The reading end is closed before the process writes anything.
        ::close(pipe_ends[0]);
    } else {
        posix_spawn_file_actions_addclose(&actions, 1);
        posix_spawn_file_actions_addclose(&actions, 2);
    }
    // Nothing else of the test goes with the child: Asio's sockets are not close-on-exec, and a
    // child holding a test server's listening socket keeps its port taken after it has gone.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    if (!working_dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, working_dir.c_str());
    // There is no search of PATH, and a relative executable path is looked up after the change to
    // `working_dir`. The error comes back as the return value.
    const int rc = posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (pipe_ends[1] >= 0) ::close(pipe_ends[1]);
    if (rc != 0) throw std::runtime_error("cannot start " + exe);
}

Process::~Process() {
    // Killing also waits, so the child is reaped before its files go. The removals take an
    // error_code because a destructor must not throw.
    if (running()) kill();
    std::error_code ec;
    std::filesystem::remove(out_path_, ec);
    std::filesystem::remove(err_path_, ec);
}

std::optional<int> Process::wait_exit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A child can be reaped only once, hence the stored status. The deadline is tested after
    // waitpid, so a timeout of 0 still makes one check, which running() relies on.
    while (!status_) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            // An exit with 3 gives 3; death by SIGKILL (9) gives 137.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
}

bool Process::running() {
    return !wait_exit(std::chrono::milliseconds(0));
}

std::optional<int> Process::stop(int signal, std::chrono::milliseconds timeout) {
    // Once the child is reaped its pid may belong to another process, so no signal is sent then.
    if (!status_) ::kill(pid_, signal);
    return wait_exit(timeout);
}

void Process::kill() {
    stop(SIGKILL);
}

std::string Process::out() const {
    return slurp(out_path_);
}

std::string Process::err() const {
    return slurp(err_path_);
}

std::optional<std::string> Process::first_line(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const bool alive = running();  // before reading, so that a last line is not missed
        const std::string text = out();
        // The newline is not part of the result: "ready\nmore" gives "ready". Text without a
        // newline is never returned, even when the process has ended.
        if (const auto end = text.find('\n'); end != std::string::npos) return text.substr(0, end);
        if (!alive || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Looks for the words sanitizers print in their reports, "runtime error" being that of
// UndefinedBehaviorSanitizer. It sees only what has been written so far, so call it after the
// child has ended.
void expect_no_sanitizer_report(const Process& process) {
    const std::string err = process.err();
    EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
    EXPECT_EQ(err.find("runtime error"), std::string::npos) << err;
}

}  // namespace plugin::test
