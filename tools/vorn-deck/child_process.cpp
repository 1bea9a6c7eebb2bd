/*
 * Starts a program with posix_spawn, streams its output as lines and collects its exit status
 * through Asio. The constructor wires the pipes and spawns; read_output then fills one buffer per
 * stream, and drain_output finishes from those same buffers once reading has stopped. Waiting,
 * signalling and destruction share the stored status, which is set once: from then on the pid may
 * belong to another process and is not used again.
 */
#include "child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace vorn_deck {
namespace asio = boost::asio;

namespace {

// Serves as the read limit in read_lines and as the size at which flush_lines stops waiting for a
// newline. The flush size must not exceed the read limit, or a full buffer would never be emptied.
constexpr std::size_t longest_line = 64 * 1024;

// Owns both ends, with -1 marking one it no longer holds, so an exception while the child is being
// set up still closes them.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
        }
        read = fds[0];
        write = fds[1];
    }
    ~Pipe() {
        if (read >= 0) ::close(read);
        if (write >= 0) ::close(write);
    }
    int take_read() { return std::exchange(read, -1); }
};

// Hands over every complete line of `buffer`, and the rest too when `all`.
void flush_lines(std::string& buffer, bool from_error, const LineHandler& on_line, bool all) {
    std::size_t start = 0;
    for (;;) {
        const auto end = buffer.find('\n', start);
        if (end == std::string::npos) break;
        on_line(from_error, buffer.substr(start, end - start));
        start = end + 1;
    }
    // With "ab\ncd" in the buffer, "ab" has been handed over and start is 3, so "cd" stays as the
    // beginning of the next line.
    buffer.erase(0, start);
    if (buffer.size() >= longest_line || (all && !buffer.empty())) {
        on_line(from_error, std::move(buffer));
        // A moved-from string has an unspecified value; the next read must append to an empty one.
        buffer.clear();
    }
}

asio::awaitable<void> read_lines(asio::posix::stream_descriptor& pipe, std::string& buffer,
                                 bool from_error, const LineHandler& on_line) {
    for (;;) {
        auto [ec, n] =
            co_await asio::async_read_until(pipe, asio::dynamic_buffer(buffer, longest_line), '\n',
                                            asio::as_tuple(asio::use_awaitable));
        // A line longer than the buffer's limit is handed over in pieces.
        if (ec == asio::error::not_found || !ec) {
            flush_lines(buffer, from_error, on_line, false);
            continue;
        }
        // A cancelled read leaves its partial line in the buffer, where drain_output can complete
        // it. End of file or another error hands it over now.
        if (ec != asio::error::operation_aborted) flush_lines(buffer, from_error, on_line, true);
        co_return;
    }
}

}  // namespace

ChildProcess::ChildProcess(asio::any_io_executor executor, const ChildCommand& command)
    : child_signals_(executor, SIGCHLD), out_(executor), err_(executor) {
    Pipe out_pipe;
    Pipe err_pipe;

    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        // Inherited entries that the command overrides are dropped, so that no name appears twice.
        // The name ends at the first '=': "A=b=c" is compared as "A".
        if (!command.env.contains(entry.substr(0, entry.find('=')))) env_strings.push_back(entry);
    }
    for (const auto& [name, value] : command.env) env_strings.push_back(name + "=" + value);
    std::vector<char*> envp;
    // Pointers are taken only after the last string is added, since growing the vector could move
    // the strings and leave them dangling.
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::string program = command.program.string();
    std::vector<std::string> args = command.args;
    std::vector<char*> argv{program.data()};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // File actions run in the order added: the pipe ends must be copied to 1 and 2 before
    // everything from 3 up is closed.
    posix_spawn_file_actions_adddup2(&actions, out_pipe.write, 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe.write, 2);
    // Nothing else of the simulator goes with the child: Asio's sockets are not close-on-exec,
    // and a plugin holding the simulator's listening sockets keeps their ports taken.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    if (!command.working_dir.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, command.working_dir.c_str());
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Without this flag the group setting is ignored. Group 0 stands for a new group whose id is
    // the child's pid.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const int rc =
        posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns its error number instead of setting errno.
    if (rc != 0) {
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
    }
    // Only the read ends are kept. The write ends close with the Pipe objects; if this process
    // held one open, the reads would never reach end of file.
    out_.assign(out_pipe.take_read());
    err_.assign(err_pipe.take_read());
}

ChildProcess::~ChildProcess() {
    if (!status_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

asio::awaitable<void> ChildProcess::read_output(LineHandler on_line) {
    using namespace asio::experimental::awaitable_operators;
    // The && waits for both readers. A stream that ends returns normally, so it does not cancel
    // the other one.
    co_await (read_lines(out_, out_buffer_, false, on_line) &&
              read_lines(err_, err_buffer_, true, on_line));
}

void ChildProcess::drain_output(const LineHandler& on_line) {
    const auto drain = [&](asio::posix::stream_descriptor& pipe, std::string& buffer, bool error) {
        if (!pipe.is_open()) return;
        boost::system::error_code ec;
        // Another process may still hold a write end; without this mode the read would block
        // instead of ending the loop with an error.
        pipe.non_blocking(true, ec);
        char chunk[4096];
        for (;;) {
            const std::size_t n = pipe.read_some(asio::buffer(chunk), ec);
            if (ec) break;
            buffer.append(chunk, n);
        }
        flush_lines(buffer, error, on_line, true);
    };
    drain(out_, out_buffer_, false);
    drain(err_, err_buffer_, true);
}

bool ChildProcess::reap() {
    if (status_) return true;
    int status = 0;
    // WNOHANG makes this return 0 while the child still runs, so a SIGCHLD caused by some other
    // child just sends wait round its loop again.
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r != pid_) return false;
    // An exit code of 3 gives 3; an end by SIGKILL, signal 9, gives 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

asio::awaitable<int> ChildProcess::wait() {
    // The set was made before the child started, so a SIGCHLD between the check and the wait
    // is kept for the wait.
    while (!reap()) {
        auto [ec, signal_number] =
            co_await child_signals_.async_wait(asio::as_tuple(asio::use_awaitable));
        if (ec == asio::error::operation_aborted) {
            // Cancelled: the caller no longer waits; report what is known.
            if (!reap()) co_return -1;
        }
    }
    co_return *status_;
}

void ChildProcess::signal(bool hard) {
    if (!status_ && pid_ > 0) ::kill(pid_, hard ? SIGKILL : SIGTERM);
}

}  // namespace vorn_deck
