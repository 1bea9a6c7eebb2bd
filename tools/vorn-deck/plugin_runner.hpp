#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "child_process.hpp"

namespace vorn_deck {

using std::chrono::milliseconds;

// How long to wait before starting a plugin again that has ended: `first` after a process
// that ran at least `steady`, otherwise twice the previous wait, at most `longest`.
struct Backoff {
    milliseconds first{500};
    milliseconds longest{30'000};
    milliseconds steady{10'000};

    milliseconds next(milliseconds previous, milliseconds ran_for) const;
};

// Why a plugin process ended: on its own, for a restart asked with `restart_now`, or for `stop`.
enum class EndCause { ended, restart, stop };

// The end of one plugin process: its exit status (128 plus the signal that ended it), the wait
// before the next start (negative when none follows) and why it ended.
struct PluginEnd {
    int status = 0;
    milliseconds restart_in{0};
    EndCause cause = EndCause::ended;
};

// What the runner tells its owner. `starting` comes before each start with the fresh uuid the
// process will register with; `exited` after its end.
struct RunnerEvents {
    std::function<void(const std::string& uuid)> starting;
    std::function<void(int pid)> started;
    std::function<void(bool from_error, std::string line)> output;
    std::function<void(const PluginEnd& end)> exited;
    std::function<void(const std::string& problem, milliseconds retry_in)> failed;
};

// Runs the plugin as the host does, again and again: a new random uuid for every start, the
// arguments made from it, the plugin folder as working directory, its output passed on line
// by line, and a back-off between ends and starts. Single-threaded.
class PluginRunner {
public:
    PluginRunner(boost::asio::any_io_executor executor, ChildCommand command,
                 std::function<std::vector<std::string>(const std::string& uuid)> arguments,
                 Backoff backoff, RunnerEvents events);

    // Starts the plugin and keeps it running until `stop`.
    boost::asio::awaitable<void> run();
    // Ends the running process; the next one starts at once.
    void restart_now();
    // Ends the running process and `run`.
    void stop();
    bool stopped() const { return stopped_; }

private:
    boost::asio::awaitable<void> pause(milliseconds duration);
    void end_child();

    boost::asio::any_io_executor executor_;
    ChildCommand command_;
    std::function<std::vector<std::string>(const std::string&)> arguments_;
    Backoff backoff_;
    RunnerEvents events_;
    ChildProcess* child_ = nullptr;
    boost::asio::steady_timer pause_timer_;
    boost::asio::steady_timer kill_timer_;
    bool stopped_ = false;
    bool restart_at_once_ = false;
};

}  // namespace vorn_deck
