/*
 * Starts the plugin as a process with a chosen command line and judges it from outside, by the
 * frames a FakeHost receives, the exit status and the text on both output streams. The host is
 * made before the launch where its port belongs on the command line. Where a test closes the host,
 * the plugin must end by itself with status 0 and "done". Output is compared after wait_exit(),
 * when nothing more can be added to it.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <fstream>

#include "e2e/plugin_fixture.hpp"
#include "support/fake_host.hpp"
#include "support/plugin_process.hpp"
#include "support/temp_dir.hpp"

namespace json = boost::json;
using plugin::test::FakeHost;
using plugin::test::PluginProcess;
namespace host_event = plugin::test::host_event;

namespace {

using Startup = plugin::test::PluginTest;

const std::string info = R"({"plugin":{"uuid":"com.vorn.streamdeck"},"devices":[]})";

TEST_F(Startup, RegistersThenAsksForGlobalSettingsAndEndsWhenTheHostCloses) {
    FakeHost host;
    PluginProcess& plugin =
        launch(PluginProcess::host_args(host.port(), "UUID-1", "registerPlugin"));
    ASSERT_TRUE(host.wait_connected());
    // Frames are compared as exact text, so the order of the members inside a frame matters as
    // well as the order of the frames.
    EXPECT_EQ(host.next_frame(), R"({"event":"registerPlugin","uuid":"UUID-1"})");
    EXPECT_EQ(host.next_frame(), R"({"event":"getGlobalSettings","context":"UUID-1"})");
    host.close();
    EXPECT_EQ(plugin.wait_exit(), 0);
    EXPECT_EQ(plugin.out(), "done\n");
}

TEST_F(Startup, MissingUuidAndEventAreSentEmpty) {
    FakeHost host;
    // Only -info and -port are given. The registration is still sent, with empty strings, and the
    // same empty UUID becomes the context of the settings request.
    launch({"-info", info, "-port", std::to_string(host.port())});
    ASSERT_TRUE(host.wait_connected());
    EXPECT_EQ(host.next_frame(), R"({"event":"","uuid":""})");
    EXPECT_EQ(host.next_frame(), R"({"event":"getGlobalSettings","context":""})");
}

TEST_F(Startup, BadCommandLinesStopBeforeConnecting) {
    FakeHost host;
    const std::string port = std::to_string(host.port());
    // In turn: no -info, a port with a letter after the digits, a number far above 65535, info
    // without its members, info that is not JSON, and -info as the last word with no value.
    const std::vector<std::vector<std::string>> lines = {
        {"-port", port, "-pluginUUID", "U", "-registerEvent", "E"},
        {"-port", port + "x", "-info", info},
        {"-port", "99999999999", "-info", info},
        {"-port", port, "-info", "{}"},
        {"-port", port, "-info", "not json"},
        {"-port", port, "-info"},
    };
    for (const auto& args : lines) {
        PluginProcess& plugin = launch(args);
        auto status = plugin.wait_exit();
        ASSERT_TRUE(status);
        EXPECT_NE(*status, 0);
        EXPECT_FALSE(plugin.err().empty());
        EXPECT_TRUE(plugin.out().empty());
    }
    // By now every process has exited, so this one wait covers all six command lines.
    EXPECT_FALSE(host.wait_connected(std::chrono::milliseconds(200)));
}

TEST_F(Startup, NoHostMeansCannotConnect) {
    // A missing port and port 0 both pass the command line check and fail only at connecting, as
    // the message shows.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"-info", info},
             {"-port", "0", "-info", info},
         }) {
        PluginProcess& plugin = launch(args);
        auto status = plugin.wait_exit();
        ASSERT_TRUE(status);
        EXPECT_NE(*status, 0);
        EXPECT_EQ(plugin.err(), "cannot connect\n");
    }
    unsigned short closed_port;
    {
        // The inner block ends this host before the launch; its port number is kept for an address
        // where it no longer listens.
        FakeHost gone;
        closed_port = gone.port();
    }
    PluginProcess& plugin = launch(PluginProcess::host_args(closed_port));
    EXPECT_NE(plugin.wait_exit(), 0);
    EXPECT_EQ(plugin.err(), "cannot connect\n");
}

TEST_F(Startup, FramesItCannotUseAreSkipped) {
    FakeHost host;
    PluginProcess& plugin = launch(PluginProcess::host_args(host.port()));
    ASSERT_TRUE(host.wait_connected());
    // Each frame fails at another step: no text, no JSON, no object, an unknown event, a context
    // of the wrong type, a missing context, settings that are not an object, an unknown action.
    for (const char* junk :
         {"", "not json", "[]", "{\"event\":\"noSuchEvent\"}",
          "{\"event\":\"keyDown\",\"context\":{}}",
          "{\"event\":\"willAppear\",\"action\":\"com.vorn.streamdeck.vault\"}",
          "{\"event\":\"didReceiveGlobalSettings\",\"payload\":{\"settings\":7}}",
          "{\"event\":\"keyUp\",\"action\":\"no.such.action\",\"context\":\"C\"}"}) {
        host.send(std::string(junk));
    }
    // Usable frames follow the junk, one of them a key press for a context that never appeared;
    // status 0 and an empty error stream show that none of it counted as a failure.
    host.send(host_event::will_appear("com.vorn.streamdeck.vault", "CTX"));
    host.send(host_event::key_down("com.vorn.streamdeck.pull-item", "CTX2"));
    host.send(host_event::key_up("com.vorn.streamdeck.pull-item", "CTX2"));
    host.send(host_event::did_receive_global_settings(json::object{{"a", 1}}));
    host.close();
    EXPECT_EQ(plugin.wait_exit(), 0);
    EXPECT_EQ(plugin.out(), "done\n");
    EXPECT_EQ(plugin.err(), "");
}

TEST_F(Startup, ALogFolderThatCannotBeMadeDoesNotStopThePlugin) {
    plugin::test::TempDir folder;
    // A plain file takes the name "logs", so no folder of that name can be made, whatever rights
    // the user has. The temporary stream closes at the end of the statement, before the plugin
    // starts in this folder.
    std::ofstream(folder / "logs") << "a file where the log folder would be";
    FakeHost host;
    PluginProcess& plugin = launch(PluginProcess::host_args(host.port()), {}, folder.path());
    ASSERT_TRUE(host.wait_connected());
    EXPECT_TRUE(host.wait_for_event("getGlobalSettings"));
    host.close();
    EXPECT_EQ(plugin.wait_exit(), 0);
    EXPECT_EQ(plugin.out(), "done\n");
    EXPECT_EQ(plugin.err(), "no log file: the folder logs cannot be written\n");
}

}  // namespace
