#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace plugin::test {

// Variables laid over this process's environment for a child: a value sets one, none removes it.
using Environment = std::map<std::string, std::optional<std::string>>;

// A child process of a test or a benchmark: `executable` with `args`, the environment of this
// process with `env` laid over it (Environment), in `working_dir` (this process's when empty).
// Standard input is /dev/null; standard output and error go to files read back by out() and err();
// no other descriptor of this process is inherited. The destructor kills a process still running.
class Process {
public:
    // Where standard output and error go: files read back by out() and err(), pipes whose
    // reading ends are already closed, or nowhere (both descriptors closed).
    enum class Streams { files, closed_pipes, closed };

    Process(const std::filesystem::path& executable, std::vector<std::string> args,
            const Environment& env = {}, const std::filesystem::path& working_dir = {},
            Streams streams = Streams::files);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    int pid() const { return pid_; }
    // Waits for the process to end; its exit status (or 128 + signal), nothing on timeout.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool running();
    // Sends `signal`; then waits for the end as wait_exit does.
    std::optional<int> stop(int signal,
                            std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void kill();
    std::string out() const;
    std::string err() const;
    // The first whole line of standard output once written; nothing when the process ends or
    // `timeout` passes first.
    std::optional<std::string> first_line(std::chrono::milliseconds timeout);

private:
    int pid_ = -1;
    std::optional<int> status_;
    std::filesystem::path out_path_;
    std::filesystem::path err_path_;
};

// Fails the current test when a sanitizer build of a child process reported a finding on its
// standard error.
void expect_no_sanitizer_report(const Process& process);

}  // namespace plugin::test
