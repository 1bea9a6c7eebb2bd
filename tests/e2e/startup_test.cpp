#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "support/fake_host.hpp"
#include "support/plugin_process.hpp"

namespace json = boost::json;
using plugin::test::FakeHost;
using plugin::test::PluginProcess;

namespace {

TEST(Startup, RegistersThenAsksForGlobalSettings) {
    FakeHost host;
    PluginProcess plugin(PluginProcess::host_args(host.port(), "UUID-1", "registerPlugin"));
    ASSERT_TRUE(host.wait_connected());
    EXPECT_EQ(host.next_frame(), R"({"event":"registerPlugin","uuid":"UUID-1"})");
    EXPECT_EQ(host.next_frame(), R"({"event":"getGlobalSettings","context":"UUID-1"})");
    host.close();
    EXPECT_EQ(plugin.wait_exit(), 0);
    EXPECT_EQ(plugin.out(), "done\n");
}

}  // namespace
