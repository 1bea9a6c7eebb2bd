#pragma once
// The open descriptors of a process as Linux's /proc shows them, for tests of what a child
// inherits.
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <system_error>

namespace plugin::test {

// What each descriptor of process `pid` above the standard three refers to ("socket:[1234]",
// "pipe:[56]", a path).
inline std::set<std::string> descriptor_targets(int pid) {
    std::set<std::string> targets;
    const std::filesystem::path folder = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (std::stoi(entry.path().filename().string()) <= 2) continue;
        std::error_code gone;  // the descriptor that reads the folder is closed by now
        const auto target = std::filesystem::read_symlink(entry.path(), gone);
        if (!gone) targets.insert(target.string());
    }
    return targets;
}

// The descriptors of `child` that it shares with this process. A child's own (a file its
// start opens for a moment) refer to nothing this process holds.
inline std::set<std::string> inherited(int child) {
    const std::set<std::string> ours = descriptor_targets(::getpid());
    std::set<std::string> shared;
    for (const auto& target : descriptor_targets(child)) {
        if (ours.contains(target)) shared.insert(target);
    }
    return shared;
}

}  // namespace plugin::test
