/*
 * Has eight threads write numbered lines into one pipe, first with write_line() and then through
 * report_failure() with standard error pointed at the pipe, and compares what arrives with what
 * was sent. PipeReader empties the pipe on its own thread meanwhile. Its reading ends only when
 * every descriptor of the writing end is closed, so standard error must be restored before lines()
 * is called, or the join there would wait forever.
 */
#include "files/write_line.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "async/report_failure.hpp"

using plugin::async::report_failure;
using plugin::files::write_line;

namespace {

// Reads everything written to a pipe until its writing ends are closed.
class PipeReader {
public:
    PipeReader() {
        if (::pipe(fds_) != 0) throw std::runtime_error("pipe");
        // Reading starts at once because a pipe holds a limited amount: without a reader the
        // writers would block when it is full.
        reader_ = std::thread([this] {
            char chunk[4096];
            for (;;) {
                const ssize_t n = ::read(fds_[0], chunk, sizeof chunk);
                // 0 is the end of input and a negative result a failure; both stop the thread.
                if (n <= 0) break;
                text_.append(chunk, static_cast<std::size_t>(n));
            }
        });
    }
    ~PipeReader() {
        // -1 means that lines() has already closed it. Closing must come before the join, since
        // the reader waits in read() until then.
        if (fds_[1] >= 0) ::close(fds_[1]);
        if (reader_.joinable()) reader_.join();
        ::close(fds_[0]);
    }
    int writing_end() const { return fds_[1]; }
    // Closes the writing end and returns every line read.
    std::vector<std::string> lines() {
        ::close(fds_[1]);
        fds_[1] = -1;
        // text_ has no lock; it may be read only after the reader thread has ended.
        reader_.join();
        std::vector<std::string> out;
        std::size_t start = 0;
        for (std::size_t nl; (nl = text_.find('\n', start)) != std::string::npos; start = nl + 1) {
            out.push_back(text_.substr(start, nl - start));
        }
        // After the loop start is just past the last newline: for "a\nb\n" it goes 0, 2, 4, the
        // size of the text. Anything beyond it is a line without an end.
        EXPECT_EQ(start, text_.size()) << "an unfinished line";
        return out;
    }

private:
    int fds_[2] = {-1, -1};
    std::thread reader_;
    std::string text_;
};

std::set<std::string> expected_lines(int threads, int count, const std::string& prefix) {
    std::set<std::string> out;
    for (int t = 0; t < threads; ++t) {
        for (int i = 0; i < count; ++i) {
            out.insert(prefix + std::to_string(t) + " line " + std::to_string(i));
        }
    }
    return out;
}

// Lines written at the same moment by several threads come out whole, each once: directly, and
// through the failure report of a task (which writes to standard error).
TEST(WriteLine, ConcurrentWritersProduceWholeLines) {
    constexpr int threads = 8;
    constexpr int count = 300;
    for (bool through_report : {false, true}) {
        PipeReader pipe;
        // Keeps the real standard error so that it can be put back after the writers end.
        const int saved = ::dup(STDERR_FILENO);
        const int target = through_report ? STDERR_FILENO : pipe.writing_end();
        if (through_report) ::dup2(pipe.writing_end(), STDERR_FILENO);
        std::vector<std::thread> writers;
        for (int t = 0; t < threads; ++t) {
            writers.emplace_back([t, target, through_report] {
                for (int i = 0; i < count; ++i) {
                    const std::string text = std::to_string(t) + " line " + std::to_string(i);
                    if (through_report) {
                        // The exception carries the text, so the report should read like the
                        // direct line except for its prefix.
                        report_failure("task")(std::make_exception_ptr(std::runtime_error(text)));
                    } else {
                        write_line(target, "writer " + text);
                    }
                }
            });
        }
        for (auto& w : writers) w.join();
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        const auto lines = pipe.lines();
        const std::set<std::string> got(lines.begin(), lines.end());
        // The set alone would hide a line written twice; the plain count must be 8 * 300 = 2400.
        EXPECT_EQ(lines.size(), static_cast<std::size_t>(threads * count));
        EXPECT_EQ(got, expected_lines(threads, count, through_report ? "task: " : "writer "));
    }
}

}  // namespace
