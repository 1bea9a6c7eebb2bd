#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/signal_set.hpp>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorn_deck {

// What to start: the program, its arguments (after the program path), its working directory
// and the environment entries that replace or add to the simulator's own.
struct ChildCommand {
    std::filesystem::path program;
    std::vector<std::string> args;
    std::filesystem::path working_dir;
    std::map<std::string, std::string> env;
};

// One line of a child's output: from standard error or standard output, without its newline.
using LineHandler = std::function<void(bool from_error, std::string line)>;

// A child process with its standard output and error on pipes and standard input on
// /dev/null and no other descriptor of the simulator, in a process group of its own (a Ctrl-C on
// the simulator's terminal is the simulator's to handle). Single-threaded: use it on one I/O
// thread. The destructor kills a child still running and reaps it.
class ChildProcess {
public:
    // Starts the child; throws std::runtime_error when it cannot be started.
    ChildProcess(boost::asio::any_io_executor executor, const ChildCommand& command);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    int pid() const { return pid_; }
    bool exited() const { return status_.has_value(); }

    // Reads both outputs line by line until both end (or the read is cancelled).
    boost::asio::awaitable<void> read_output(LineHandler on_line);
    // Hands over what is left in the pipes without waiting, the last partial lines included:
    // after the child has ended, its whole output is there.
    void drain_output(const LineHandler& on_line);

    // Waits for the child to end: its exit status, or 128 plus the signal that ended it.
    boost::asio::awaitable<int> wait();

    // Sends SIGTERM, or SIGKILL when `hard`; nothing once the child has been reaped.
    void signal(bool hard = false);

private:
    bool reap();

    int pid_ = -1;
    std::optional<int> status_;
    boost::asio::signal_set child_signals_;
    boost::asio::posix::stream_descriptor out_;
    boost::asio::posix::stream_descriptor err_;
    std::string out_buffer_;
    std::string err_buffer_;
};

}  // namespace vorn_deck
