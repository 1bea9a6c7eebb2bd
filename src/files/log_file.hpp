#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>

namespace plugin::files {

// How much log a RotatingLog keeps: `files` files of at most `file_bytes` each.
struct LogLimits {
    std::uintmax_t file_bytes = 256 * 1024;
    int files = 3;
};

// A log of whole lines in `folder`: "plugin.log", and the older "plugin.1.log" … up to
// `files` files in all. A line that would take plugin.log past `file_bytes` first moves every
// file one number up (the oldest is dropped) and starts a new plugin.log. Each line gets the
// UTC time in front. The file is opened for each line, so a log that other processes rotate
// or remove meanwhile is found again. Any thread.
class RotatingLog {
public:
    RotatingLog(std::filesystem::path folder, LogLimits limits = {});

    // Creates the folder when missing; false when it is not a folder that can be written.
    bool ready() const;
    void append(std::string_view line);

    const std::filesystem::path& folder() const { return folder_; }
    // plugin.log for 0, plugin.N.log for N.
    std::filesystem::path file(int number) const;

private:
    void rotate();

    std::filesystem::path folder_;
    LogLimits limits_;
    mutable std::mutex mutex_;
};

// From now on, write_line also appends every line it writes to `log`. Any thread.
void copy_lines_to(std::shared_ptr<RotatingLog> log);
// The log lines are copied to, if any; write_line's side.
void copy_to_log(std::string_view line);

}  // namespace plugin::files
