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

#include "support/descriptors.hpp"

namespace plugin::test {
namespace {

namespace asio = boost::asio;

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
