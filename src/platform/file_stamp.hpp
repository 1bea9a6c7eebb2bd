#pragma once

#include <compare>
#include <optional>
#include <string>

namespace plugin::platform {

// What tells one version of a file from another without reading it: the device and the file's
// number on it (a file replaced by a rename), the size and the modification time in nanoseconds
// (a file rewritten in place). Equal stamps are taken to mean equal contents. Windows gives the
// volume's serial number, the file index and times in steps of 100 ns.
struct FileStamp {
    unsigned long long device = 0, inode = 0;
    long long size = 0, modified_ns = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the file at `path` (UTF-8); none when it cannot be had (no such file, no
// access). Any thread.
std::optional<FileStamp> file_stamp(const std::string& path);

}  // namespace plugin::platform
