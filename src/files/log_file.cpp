/*
 * Appends time-stamped lines to a size-limited set of files and holds the one log that copied
 * lines go to. copy_lines_to installs that log; copy_to_log picks it up for each line and calls
 * append, which rotates first when the line would not fit. File errors are not reported: a line
 * whose file cannot be opened is dropped.
 */
#include "files/log_file.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <system_error>

namespace plugin::files {

namespace {

// The log that write_line copies to. A pointer under a mutex: libc++ has no
// std::atomic<std::shared_ptr>.
struct InstalledLog {
    std::mutex mutex;
    std::shared_ptr<RotatingLog> log;
};

InstalledLog& installed_log() {
    static InstalledLog installed;
    return installed;
}

// "2026-01-31T23:59:58.123Z "
std::string utc_stamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm utc{};
#if defined(_WIN32)
    gmtime_s(&utc, &seconds);
#else
    gmtime_r(&seconds, &utc);
#endif
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + n, sizeof text - n, ".%03dZ ", static_cast<int>(millis));
    return text;
}

}  // namespace

RotatingLog::RotatingLog(std::filesystem::path folder, LogLimits limits)
    : folder_(std::move(folder)), limits_(limits) {
    // Keeps files - 1, the highest number rotate uses, from going below 0.
    if (limits_.files < 1) limits_.files = 1;
}

std::filesystem::path RotatingLog::file(int number) const {
    return folder_ /
           (number == 0 ? std::string("plugin.log") : "plugin." + std::to_string(number) + ".log");
}

bool RotatingLog::ready() const {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (!std::filesystem::is_directory(folder_, ec)) return false;
    // Append mode tests writing without harming existing lines; it leaves an empty plugin.log
    // where there was none.
    std::FILE* probe = std::fopen(file(0).string().c_str(), "ab");
    if (!probe) return false;
    std::fclose(probe);
    return true;
}

void RotatingLog::rotate() {
    std::error_code ec;
    std::filesystem::remove(file(limits_.files - 1), ec);
    // Highest number first, so that each rename lands on a name already freed: with 3 files, 2 is
    // removed, then 1 becomes 2 and 0 becomes 1. A missing file only sets `ec`, and the loop goes
    // on.
    for (int n = limits_.files - 2; n >= 0; --n) std::filesystem::rename(file(n), file(n + 1), ec);
    if (limits_.files == 1) std::filesystem::remove(file(0), ec);
}

void RotatingLog::append(std::string_view line) {
    std::string whole = utc_stamp();
    // A line longer than a whole file is cut to fit one.
    const std::size_t room = limits_.file_bytes > whole.size() + 1
                                 ? static_cast<std::size_t>(limits_.file_bytes) - whole.size() - 1
                                 : 0;
    // By default 262144 bytes less a 25-byte stamp and the newline leave 262118 for the line.
    whole.append(line.substr(0, room));
    whole.push_back('\n');

    // Held from the size check to the write, so that two threads cannot both rotate for the same
    // full file.
    std::lock_guard lock(mutex_);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file(0), ec);
    if (!ec && size > 0 && size + whole.size() > limits_.file_bytes) rotate();
    std::FILE* out = std::fopen(file(0).string().c_str(), "ab");
    if (!out) return;
    std::fwrite(whole.data(), 1, whole.size(), out);
    std::fclose(out);
}

void copy_lines_to(std::shared_ptr<RotatingLog> log) {
    InstalledLog& installed = installed_log();
    std::lock_guard lock(installed.mutex);
    // The log it replaces is released after the lock, when `log` goes.
    installed.log.swap(log);
}

void copy_to_log(std::string_view line) {
    std::shared_ptr<RotatingLog> log;
    {
        InstalledLog& installed = installed_log();
        std::lock_guard lock(installed.mutex);
        // The copied pointer keeps the log alive if another thread swaps it out, and lets the file
        // be written without holding this mutex.
        log = installed.log;
    }
    if (log) log->append(line);
}

}  // namespace plugin::files
