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

#include "support/descriptors.hpp"

namespace vorn_deck {
namespace {

namespace asio = boost::asio;
using plugin::test::descriptor_targets;
using plugin::test::inherited;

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
