#include "support/process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

namespace plugin::test {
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

// A child started while this process listens on a socket (as a test's fake host does, and Asio
// makes no socket close-on-exec) gets none of this process's descriptors: a child holding the
// socket would keep the port taken after the test's server has gone.
TEST(Process, AChildHoldsNoDescriptorOfTheTest) {
    asio::io_context io;
    asio::ip::tcp::acceptor listening(io, {asio::ip::make_address("127.0.0.1"), 0});
    ASSERT_EQ(::fcntl(listening.native_handle(), F_GETFD) & FD_CLOEXEC, 0);
    ASSERT_TRUE(descriptor_targets(::getpid())
                    .contains(std::filesystem::read_symlink(
                                  "/proc/self/fd/" + std::to_string(listening.native_handle()))
                                  .string()));

    for (const auto streams :
         {Process::Streams::files, Process::Streams::closed_pipes, Process::Streams::closed}) {
        SCOPED_TRACE(static_cast<int>(streams));
        // posix_spawn returns once the child runs the new program.
        Process child("/bin/sleep", {"30"}, {}, {}, streams);
        EXPECT_EQ(inherited(child.pid()), std::set<std::string>{});
    }
}

}  // namespace
}  // namespace plugin::test
