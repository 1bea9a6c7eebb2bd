#include "child_process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

namespace vorn_deck {
namespace {

namespace asio = boost::asio;

// What each descriptor of process `pid` above the standard three refers to ("socket:[1234]",
// "pipe:[56]", a path).
std::set<std::string> descriptor_targets(int pid) {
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
std::set<std::string> inherited(int child) {
    const std::set<std::string> ours = descriptor_targets(::getpid());
    std::set<std::string> shared;
    for (const auto& target : descriptor_targets(child)) {
        if (ours.contains(target)) shared.insert(target);
    }
    return shared;
}

// The simulator listens for the plugin, its page and its icons while the plugin runs, and Asio
// makes no socket close-on-exec. A plugin holding those sockets would keep the ports taken
// after the simulator has ended, and a restarted simulator could not listen on them.
TEST(ChildProcess, TheChildHoldsNoDescriptorOfTheSimulator) {
    asio::io_context io;
    asio::ip::tcp::acceptor listening(io, {asio::ip::make_address("127.0.0.1"), 0});
    ASSERT_EQ(::fcntl(listening.native_handle(), F_GETFD) & FD_CLOEXEC, 0);

    // posix_spawn returns once the child runs the new program.
    ChildProcess child(io.get_executor(), ChildCommand{"/bin/sleep", {"30"}, {}, {}});
    EXPECT_EQ(inherited(child.pid()), std::set<std::string>{});
}

}  // namespace
}  // namespace vorn_deck
