/*
 * Drives the host link through a test rig and compares the frames queued for the host with the
 * expected JSON text. Commands go in through the link, while settings answers are fed by hand
 * through DispatchLink into the caches that the link reads. A newer command can take the place of
 * an unsent one for the same key, so the count and order of frames matter as much as their text.
 */
#include "host/host_link.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/value_to.hpp>

#include "host/dispatch_link.hpp"
#include "support/link_rig.hpp"
#include "support/manual_clock.hpp"

namespace asio = boost::asio;
namespace json = boost::json;
using namespace plugin::host;

namespace {

// Declaration order matters: rig takes its executor from io and link refers into rig, so each must
// exist before the member that uses it is initialised.
struct Fixture {
    asio::io_context io;
    plugin::test::LinkRig rig{io.get_executor(), std::make_shared<plugin::test::ManualClock>(),
                              "PLUGIN"};
    const HostLink& link = rig.link;

    std::vector<std::string> sent() { return rig.sent(); }
};

TEST(HostLink, QueuesCommandsInOrderAndSetSettingsAsksForTheEcho) {
    Fixture f;
    f.link.set_title("C", "t");
    f.link.set_settings("C", json::parse(R"({"a":1})"));
    f.link.set_state("C", 1);
    f.link.show_ok("C");
    auto sent = f.sent();
    // set_settings queues two frames, the write and the read that follows it, so four calls give
    // five frames and showOk lands at index 4.
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[1], R"({"event":"setSettings","context":"C","payload":{"a":1}})");
    EXPECT_EQ(sent[2], R"({"event":"getSettings","context":"C"})");
    EXPECT_EQ(sent[4], R"({"event":"showOk","context":"C"})");
}

// A web app that writes a key's settings faster than the host reads them: the unsent write is
// replaced, and the one read after it is the only answer the cache waits for.
TEST(HostLink, AnUnsentSettingsWriteOfAKeyIsReplacedAndReadOnce) {
    Fixture f;
    for (int v = 1; v <= 100; ++v) {
        f.link.set_settings("A", json::object{{"v", v}});
        f.link.set_settings("B", json::object{{"v", v}});
    }
    EXPECT_EQ(f.sent(), (std::vector<std::string>{
                            R"({"event":"setSettings","context":"A","payload":{"v":100}})",
                            R"({"event":"getSettings","context":"A"})",
                            R"({"event":"setSettings","context":"B","payload":{"v":100}})",
                            R"({"event":"getSettings","context":"B"})"}));
    auto received = [&](int v) {
        auto event = decode_event(
            R"({"event":"didReceiveSettings","action":"a","context":"A","payload":{"settings":{"v":)" +
            std::to_string(v) + "}}}");
        DispatchLink(f.link).stamp_arrival(*event);
        DispatchLink(f.link).settings().take(*event);
    };
    // With one read outstanding, 100 settles it and 7 counts as news. A cache still expecting
    // answers for the 99 replaced writes could hold 7 back.
    received(100);  // the answer to the one read
    received(7);    // a property inspector wrote since
    EXPECT_EQ(f.link.settings().value("A"), json::value(json::object{{"v", 7}}));
}

TEST(WebAppLink, SendNeverWaitsAndKeepsOrder) {
    Fixture f;
    f.rig.web_app.send("one");
    f.rig.web_app.send("two");
    EXPECT_EQ(f.rig.web_app.try_next_request(), "one");
    EXPECT_EQ(f.rig.web_app.try_next_request(), "two");
}

struct Flag {
    bool value = false;
};

// Throws when flag is missing or not a boolean, as at and as_bool do. The test below expects read
// and as to give an empty result then.
Flag tag_invoke(json::value_to_tag<Flag>, const json::value& v) {
    return Flag{v.at("flag").as_bool()};
}

TEST(HostLink, CachedValuesThatDoNotFitTheRecordReadAsAbsent) {
    Fixture f;
    DispatchLink(f.link).settings().store("A", json::parse(R"({"flag":true})"));
    DispatchLink(f.link).settings().store("B", json::parse(R"({"flag":"yes"})"));
    ASSERT_TRUE(f.link.settings().read<Flag>("A"));
    EXPECT_TRUE(f.link.settings().read<Flag>("A")->value);
    EXPECT_FALSE(f.link.settings().read<Flag>("B"));
    EXPECT_FALSE(f.link.settings().read<Flag>("C"));
    DispatchLink(f.link).global().merge(json::parse(R"({"flag":1})").as_object());
    EXPECT_FALSE(f.link.global().as<Flag>());
}

TEST(HostLinkDeathTest, ACommandAfterTheConnectionFailedStopsTheProcess) {
    Fixture f;
    f.rig.commands->fail();
    // EXPECT_EXIT runs the command in a child process, so the exit does not end the test run; the
    // text is matched against the child's stderr.
    EXPECT_EXIT(f.link.show_alert("C"), ::testing::ExitedWithCode(1), "Cannot send message");
}

// The process is ending with the connection's own status: late commands change nothing.
TEST(HostLink, CommandsAfterANormalEndAreDroppedQuietly) {
    Fixture f;
    f.link.set_title("C", "t");
    f.rig.commands->close();
    f.link.show_alert("C");
    f.link.set_image("C", std::nullopt);
    f.link.set_settings("C", json::object{});
    EXPECT_EQ(f.sent().size(), 1u);
}

TEST(HostLink, ANewerImageOfAKeyTakesThePlaceOfItsUnsentOne) {
    Fixture f;
    f.link.set_image("A", "data:image/png;base64,1");
    f.link.show_ok("A");
    f.link.set_title("A", "t1");
    f.link.set_image("B", "data:image/png;base64,1");
    f.link.set_image("A", "data:image/png;base64,2");
    f.link.set_title("A", "t2");
    f.link.set_state("A", 0);
    f.link.set_state("A", 1);
    auto sent = f.sent();
    // Eight calls leave five frames: the second image of A takes index 0, t2 takes index 2 and
    // state 1 takes index 4. The showOk in between does not prevent this, and B's image keeps
    // index 3 because replacing goes by key.
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_NE(
        sent[0].find(R"("context":"A","payload":{"title":null,"image":"data:image/png;base64,2")"),
        std::string::npos);
    EXPECT_EQ(sent[1], R"({"event":"showOk","context":"A"})");
    EXPECT_NE(sent[2].find(R"("title":"t2")"), std::string::npos);
    EXPECT_NE(sent[3].find(R"("context":"B")"), std::string::npos);
    EXPECT_EQ(sent[4], R"({"event":"setState","context":"A","payload":{"state":1}})");
}

}  // namespace
