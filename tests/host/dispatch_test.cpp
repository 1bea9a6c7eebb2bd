#include "host/dispatch.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/action_registry.hpp"
#include "host/dispatch_link.hpp"
#include "host/host_link.hpp"
#include "support/dispatch_rig.hpp"
#include "support/fail_on_exception.hpp"
#include "support/link_rig.hpp"
#include "support/manual_clock.hpp"

namespace asio = boost::asio;
namespace json = boost::json;
using namespace plugin::host;
using plugin::test::ManualClock;
using namespace std::chrono_literals;
using plugin::test::rethrow;

namespace {

// Records every call it gets; a handler can be made to hold for a while on the manual clock.
class Recorder final : public KeyAction {
public:
    // `uuid` is a literal.
    Recorder(std::string_view uuid, float timeout, std::shared_ptr<ManualClock> clock)
        : KeyAction(KindFacts{.uuid = uuid, .long_press_ms = timeout}), clock_(std::move(clock)) {}

    asio::awaitable<void> will_appear(HostEvent e, HostLink) override {
        record("will_appear " + e.context);
        co_await hold(hold_will_appear);
    }
    asio::awaitable<void> will_disappear(HostEvent e, HostLink) override {
        record("will_disappear " + e.context);
        co_return;
    }
    asio::awaitable<void> key_down(HostEvent e, HostLink) override {
        record("key_down " + e.context);
        co_return;
    }
    asio::awaitable<void> key_up(HostEvent e, HostLink) override {
        record("key_up " + e.context + (e.double_press ? " double" : ""));
        co_return;
    }
    asio::awaitable<void> long_press(HostEvent e, float timeout, HostLink) override {
        record("long_press " + e.context + " " + std::to_string(static_cast<int>(timeout)));
        co_await hold(hold_long_press);
    }
    asio::awaitable<void> did_receive_settings(HostEvent e, HostLink) override {
        record("did_receive_settings " + e.context);
        co_return;
    }
    asio::awaitable<void> did_receive_global_settings(HostEvent, HostLink) override {
        record("did_receive_global_settings");
        co_await hold(hold_global_settings);
    }
    asio::awaitable<void> device_did_connect(HostEvent e, HostLink) override {
        record("device_did_connect " + e.device);
        co_return;
    }
    asio::awaitable<void> device_did_disconnect(std::string device, HostLink) override {
        record("device_did_disconnect " + device);
        co_return;
    }
    asio::awaitable<void> application_did_launch(std::string app, HostLink) override {
        record("application_did_launch " + app);
        co_return;
    }
    asio::awaitable<void> system_did_wake_up(HostLink) override {
        record("system_did_wake_up");
        co_return;
    }
    asio::awaitable<void> send_to_plugin(HostEvent e, HostLink) override {
        record("send_to_plugin " + json::serialize(e.payload));
        co_return;
    }
    asio::awaitable<void> dial_rotate(HostEvent e, HostLink) override {
        record("dial_rotate " + e.context);
        co_return;
    }

    // Hands over the calls so far and leaves an empty list, so a second take() without new events
    // returns nothing. Tests also use it just to discard calls they do not care about.
    std::vector<std::string> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(calls_, {});
    }

    std::chrono::milliseconds hold_will_appear{0};
    std::chrono::milliseconds hold_long_press{0};
    std::chrono::milliseconds hold_global_settings{0};

private:
    // The mutex is needed because handlers run on several threads in the pool test. It is released
    // before any co_await, so it is not held while a handler sleeps.
    void record(std::string call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    asio::awaitable<void> hold(std::chrono::milliseconds d) {
        // With a zero duration the coroutine does not touch the clock, so it adds no sleeper and
        // the tests that expect clock->sleepers() to be 0 count the long-press watch alone.
        if (d.count() > 0) co_await clock_->sleep_until(clock_->now() + d);
    }

    std::shared_ptr<ManualClock> clock_;
    std::mutex mutex_;
    std::vector<std::string> calls_;
};

using Calls = std::vector<std::string>;

class Dispatch : public ::testing::Test, protected plugin::test::DispatchRig {
protected:
    // The order of registration matters: broadcasts go through the actions in this order, one
    // after the other. The redraw test relies on held coming first, so that its hold keeps plain
    // from being called.
    Dispatch() {
        registry.register_action(held);
        registry.register_action(plain);
        registry.register_action(shared);
    }

    // The parts are pasted in without escaping, so they must not contain quotes or backslashes.
    // key("keyUp", "held", "K") gives
    // {"event":"keyUp","action":"held","context":"K","payload":{"settings":{}}}.
    static std::string key(const char* event, const char* action, const char* context) {
        return std::string(R"({"event":")") + event + R"(","action":")" + action +
               R"(","context":")" + context + R"(","payload":{"settings":{}}})";
    }

    std::vector<std::string> visible(const char* action) {
        std::vector<std::string> out;
        asio::co_spawn(
            io, [&]() -> asio::awaitable<void> { out = co_await link.keys().contexts(action); },
            rethrow);
        run();
        return out;
    }

    // Builds the event as a JSON object and serializes it, so settings with values of any length
    // or content are escaped correctly.
    void host_event_global(json::object settings) {
        dispatch(json::serialize(
            json::object{{"event", "didReceiveGlobalSettings"},
                         {"payload", json::object{{"settings", std::move(settings)}}}}));
    }

    std::vector<std::string> sent() { return rig.sent(); }

    std::shared_ptr<Recorder> held = std::make_shared<Recorder>("held", 750.0f, clock);
    std::shared_ptr<Recorder> plain = std::make_shared<Recorder>("plain", 0.0f, clock);
    std::shared_ptr<Recorder> shared = std::make_shared<Recorder>("shared", 0.0f, clock);
};

TEST_F(Dispatch, LongPressFiresAtTheFirstTickPastTheTimeoutAndSwallowsTheRelease) {
    dispatch(key("keyDown", "held", "K"));
    EXPECT_EQ(held->take(), Calls{"key_down K"});
    // The watch looks every 100 ms. Seven ticks reach 700 ms, still below 750, so nothing may fire
    // yet.
    for (int i = 0; i < 7; ++i) advance(100ms);  // 700 ms
    EXPECT_EQ(held->take(), Calls{});
    advance(100ms);  // 800 ms: first tick at or after 750
    EXPECT_EQ(held->take(), Calls{"long_press K 750"});
    advance(500ms);
    EXPECT_EQ(held->take(), Calls{});
    // The watch ends once it has fired. A sleeper left behind would mean it goes on ticking for a
    // press that is already dealt with.
    EXPECT_EQ(clock->sleepers(), 0u);

    dispatch(key("keyUp", "held", "K"));
    EXPECT_EQ(held->take(), Calls{});  // the release that ends a long press calls no key_up

    dispatch(key("keyDown", "held", "K"));
    advance(200ms);
    // The release that ended the long press called no handler but still counts as the previous
    // release, so this one, 200 ms later, is a double press.
    dispatch(key("keyUp", "held", "K"));  // 200 ms after the previous release
    EXPECT_EQ(held->take(), (Calls{"key_down K", "key_up K double"}));
    advance(1000ms);
    EXPECT_EQ(held->take(), Calls{});
}

TEST_F(Dispatch, MissedTicksAreDeliveredAtOnce) {
    dispatch(key("keyDown", "held", "K"));
    held->take();
    // One jump passes many 100 ms ticks at once. The handler must still run a single time, and it
    // is given the configured 750, not the 5000 ms that went by.
    advance(5000ms);
    EXPECT_EQ(held->take(), Calls{"long_press K 750"});
}

TEST_F(Dispatch, ReleaseBeforeTheTimeoutStopsTheWatch) {
    dispatch(key("keyDown", "held", "K"));
    advance(500ms);
    // Released at 500 ms, before the 750 ms timeout. The long advance that follows shows that no
    // tick fires for the ended press, and the sleeper count shows that the watch is gone.
    dispatch(key("keyUp", "held", "K"));
    advance(2000ms);
    EXPECT_EQ(held->take(), (Calls{"key_down K", "key_up K"}));
    EXPECT_EQ(clock->sleepers(), 0u);
}

TEST_F(Dispatch, NoLongPressWithoutATimeout) {
    dispatch(key("keyDown", "plain", "P"));
    // A timeout of 0 starts no watch at all, rather than one that fires at once. A press of 5000
    // ms therefore ends with an ordinary key_up.
    EXPECT_EQ(clock->sleepers(), 0u);
    advance(5000ms);
    dispatch(key("keyUp", "plain", "P"));
    EXPECT_EQ(plain->take(), (Calls{"key_down P", "key_up P"}));
}

// The limit itself is outside the window. The gaps are 300, 600, 499 and 500 ms, and the results
// are double, single, double, single. The first release has no earlier one to compare with and is
// single too.
TEST_F(Dispatch, DoublePressIsAReleaseWithin500MsOfThePreviousOne) {
    dispatch(key("keyUp", "plain", "P"));
    advance(300ms);
    dispatch(key("keyUp", "plain", "P"));
    advance(600ms);
    dispatch(key("keyUp", "plain", "P"));
    advance(499ms);
    dispatch(key("keyUp", "plain", "P"));
    advance(500ms);
    dispatch(key("keyUp", "plain", "P"));
    dispatch(key("keyUp", "plain", "Q"));  // another key has its own record
    EXPECT_EQ(plain->take(), (Calls{"key_up P", "key_up P double", "key_up P", "key_up P double",
                                    "key_up P", "key_up Q"}));
}

TEST_F(Dispatch, ReleaseDuringLongPressWaitsForItThenCallsNoKeyUp) {
    // The long press starts at the 800 ms tick and holds until 1100 ms, so the release dispatched
    // at 800 ms meets a handler that is still running.
    held->hold_long_press = 300ms;
    dispatch(key("keyDown", "held", "K"));
    advance(800ms);
    EXPECT_EQ(held->take(), (Calls{"key_down K", "long_press K 750"}));
    dispatch(key("keyUp", "held", "K"));  // waits for the press lock
    advance(300ms);
    EXPECT_EQ(held->take(), Calls{});
    // This second release has no press of its own and still calls key_up. It is a double because
    // it comes 300 ms after the swallowed one, which arrived at 800 ms.
    dispatch(key("keyUp", "held", "K"));
    EXPECT_EQ(held->take(), Calls{"key_up K double"});
}

TEST_F(Dispatch, VisibleContextsFollowAppearAndDisappear) {
    EXPECT_EQ(visible("plain"), std::vector<std::string>{});
    dispatch(key("willAppear", "plain", "A"));
    dispatch(key("willAppear", "plain", "B"));
    // A repeated appear adds a second entry instead of being ignored, and one disappear removes
    // both, leaving B alone.
    dispatch(key("willAppear", "plain", "A"));
    EXPECT_EQ(visible("plain"), (std::vector<std::string>{"A", "B", "A"}));
    dispatch(key("willDisappear", "plain", "A"));
    EXPECT_EQ(visible("plain"), std::vector<std::string>{"B"});
    EXPECT_EQ(visible("held"), std::vector<std::string>{});
    EXPECT_EQ(plain->take(),
              (Calls{"will_appear A", "will_appear B", "will_appear A", "will_disappear A"}));
}

// A dial's push is a key's press, recorded as one (its release a double press within the
// window), but with no long press; a touch is a press and its release at once, a long touch of a
// kind with a long press is its hold. The controller of the willAppear marks the dial until it
// goes.
TEST_F(Dispatch, ADialsPushAndTouchAreAKeysPressAndTheDialIsKnownWhileItIsOnScreen) {
    const auto dial = [](const char* event, const char* action, const char* members) {
        return std::string(R"({"event":")") + event + R"(","action":")" + action +
               R"(","context":"D","payload":{"settings":{},"controller":"Encoder")" + members +
               "}}";
    };
    dispatch(dial("willAppear", "held", ""));
    EXPECT_TRUE(link.dials().on_screen("D"));
    EXPECT_FALSE(link.dials().on_screen("K"));
    dispatch(dial("dialDown", "held", ""));
    advance(1000ms);
    dispatch(dial("dialUp", "held", ""));
    advance(200ms);
    dispatch(dial("dialPress", "held", R"(,"pressed":true)"));
    dispatch(dial("dialPress", "held", R"(,"pressed":false)"));
    EXPECT_EQ(held->take(),
              (Calls{"will_appear D", "key_down D", "key_up D", "key_down D", "key_up D double"}));
    EXPECT_EQ(clock->sleepers(), 0u);

    dispatch(dial("touchTap", "held", R"(,"tapPos":[10,20],"hold":false)"));
    dispatch(dial("touchTap", "held", R"(,"tapPos":[10,20],"hold":true)"));
    dispatch(dial("touchTap", "plain", R"(,"hold":true)"));
    dispatch(dial("dialRotate", "plain", R"(,"ticks":-1)"));
    EXPECT_EQ(held->take(), (Calls{"key_down D", "key_up D", "long_press D 750"}));
    EXPECT_EQ(plain->take(), (Calls{"key_down D", "key_up D", "dial_rotate D"}));

    // Its releases reach the action in the order they arrived, whatever order their tasks run
    // in, as a key's do.
    clock->advance(600ms);
    HostEvent first = arrive(dial("dialUp", "plain", ""));
    clock->advance(300ms);
    HostEvent second = arrive(dial("dialUp", "plain", ""));
    start(std::move(second));
    EXPECT_EQ(plain->take(), Calls{});
    start(std::move(first));
    EXPECT_EQ(plain->take(), (Calls{"key_up D", "key_up D double"}));

    dispatch(dial("willDisappear", "held", ""));
    EXPECT_FALSE(link.dials().on_screen("D"));
    dispatch(key("willAppear", "held", "D"));
    EXPECT_FALSE(link.dials().on_screen("D"));
    // Nothing of the strip is sent for a kind that is not on dials.
    EXPECT_EQ(sent(), std::vector<std::string>{});
}

TEST_F(Dispatch, VisibleContextsWaitForAPendingAppear) {
    plain->hold_will_appear = 100ms;
    dispatch(key("willAppear", "plain", "A"));
    std::optional<std::vector<std::string>> got;
    asio::co_spawn(
        io, [&]() -> asio::awaitable<void> { got = co_await link.keys().contexts("plain"); },
        rethrow);
    run();
    EXPECT_FALSE(got);
    advance(100ms);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, std::vector<std::string>{"A"});
}

TEST_F(Dispatch, SettingsCacheTakesWillAppearAndDidReceiveSettings) {
    dispatch(
        R"({"event":"willAppear","action":"plain","context":"A","payload":{"settings":{"x":1}}})");
    EXPECT_EQ(link.settings().value("A"), json::value(json::parse(R"({"x":1})")));
    dispatch(
        R"({"event":"didReceiveSettings","action":"plain","context":"A","payload":{"settings":{"y":2}}})");
    EXPECT_EQ(link.settings().value("A"), json::value(json::parse(R"({"y":2})")));
    EXPECT_FALSE(link.settings().value("B"));
    EXPECT_EQ(plain->take(), (Calls{"will_appear A", "did_receive_settings A"}));
}

TEST_F(Dispatch, GlobalSettingsAreMergedMemberByMemberAndReachEveryAction) {
    dispatch(R"({"event":"didReceiveGlobalSettings","payload":{"settings":{"A":0,"B":2}}})");
    dispatch(R"({"event":"didReceiveGlobalSettings","payload":{"settings":{"A":1}}})");
    EXPECT_EQ(json::value(link.global().object()), json::parse(R"({"A":1,"B":2})"));
    for (auto* r : {held.get(), plain.get(), shared.get()}) {
        EXPECT_EQ(r->take(), (Calls{"did_receive_global_settings", "did_receive_global_settings"}));
    }
    EXPECT_TRUE(sent().empty());  // merging queues nothing to the host
}

TEST_F(Dispatch, SetGlobalSettingsWaitsForTheFirstMergeThenSendsTheWholeCache) {
    bool done = false;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            json::object members;
            members["maxPower"] = 1;
            co_await link.set_global_settings(std::move(members));
            done = true;
        },
        rethrow);
    run();
    // A write has to wait until the stored document is known. The frame carries the whole cache,
    // so one sent now would hold maxPower alone and lack the stored tokens.
    EXPECT_FALSE(done);
    EXPECT_TRUE(sent().empty());

    // The stored maxPower is 0, but the waiting write is applied after the merge, so 1 goes out
    // together with the untouched tokens. The setGlobalSettings frame is followed by a request for
    // the echo.
    dispatch(
        R"({"event":"didReceiveGlobalSettings","payload":{"settings":{"tokens":{"a":"T"},"maxPower":0}}})");
    EXPECT_TRUE(done);
    EXPECT_EQ(
        sent(),
        (std::vector<std::string>{
            R"({"event":"setGlobalSettings","context":"PLUGIN","payload":{"tokens":{"a":"T"},"maxPower":1}})",
            R"({"event":"getGlobalSettings","context":"PLUGIN"})"}));
}

TEST_F(Dispatch, PluginWideEventsReachEveryActionOthersOnlyTheNamedOne) {
    dispatch(R"({"event":"deviceDidConnect","device":"D1","deviceInfo":{}})");
    dispatch(R"({"event":"deviceDidDisconnect","device":"D1"})");
    dispatch(R"({"event":"applicationDidLaunch","payload":{"application":"app"}})");
    dispatch(R"({"event":"systemDidWakeUp"})");
    for (auto* r : {held.get(), plain.get(), shared.get()}) {
        EXPECT_EQ(r->take(), (Calls{"device_did_connect D1", "device_did_disconnect D1",
                                    "application_did_launch app", "system_did_wake_up"}));
    }
    dispatch(
        R"({"event":"sendToPlugin","action":"shared","context":"C","payload":{"resetAll":true}})");
    // Events for an action that is not registered are dropped without an exception; one would come
    // out of dispatch() through rethrow.
    dispatch(R"({"event":"sendToPlugin","action":"nobody","context":"C","payload":{"x":1}})");
    dispatch(R"({"event":"dialRotate","action":"plain","context":"C","payload":{}})");
    dispatch(key("keyDown", "nobody", "C"));
    EXPECT_EQ(shared->take(), Calls{R"(send_to_plugin {"resetAll":true})"});
    EXPECT_EQ(plain->take(), Calls{"dial_rotate C"});
    EXPECT_EQ(held->take(), Calls{});
}

// The tasks of one key's events may run in any order: times and order come from arrival.
TEST_F(Dispatch, AQuickTapStaysATapWhicheverOfItsTasksRunsFirst) {
    HostEvent down = arrive(key("keyDown", "held", "K"));
    // Moves the clock without polling. Neither task has been started, so the two arrival stamps
    // are simply 50 ms apart.
    clock->advance(50ms);
    HostEvent up = arrive(key("keyUp", "held", "K"));
    start(std::move(up));
    start(std::move(down));
    advance(2000ms);
    // The handlers run in the order of their tasks, so key_up comes first. When the keyDown task
    // runs, the release has already arrived, so no long press may follow in the 2000 ms after it.
    EXPECT_EQ(held->take(), (Calls{"key_up K", "key_down K"}));
    EXPECT_EQ(clock->sleepers(), 0u);
}

TEST_F(Dispatch, AReleaseThatArrivedBeforeTheTimeoutPreventsTheLongPress) {
    dispatch(key("keyDown", "held", "K"));
    advance(700ms);
    HostEvent up = arrive(key("keyUp", "held", "K"));  // its task has not run at the next tick
    // The tick at 800 ms is past the timeout, but the release arrived at 700 ms. The watch has to
    // go by that arrival, although no task has handled the release yet.
    advance(100ms);
    advance(1000ms);
    start(std::move(up));
    EXPECT_EQ(held->take(), (Calls{"key_down K", "key_up K"}));
    EXPECT_EQ(clock->sleepers(), 0u);
}

// A double tap is one whatever order the tasks of its releases run in: the second release is
// measured from the first, and the next ones from the second; and the releases reach the action
// in the order they arrived (the second's task waits for the first's).
TEST_F(Dispatch, DoublePressesFollowTheOrderOfArrivalNotOfTheTasks) {
    HostEvent first = arrive(key("keyUp", "plain", "P"));
    clock->advance(300ms);
    HostEvent second = arrive(key("keyUp", "plain", "P"));
    start(std::move(second));
    start(std::move(first));
    // 550 ms after the second release, 850 ms after the first.
    clock->advance(550ms);
    dispatch(key("keyUp", "plain", "P"));
    clock->advance(450ms);
    dispatch(key("keyUp", "plain", "P"));
    EXPECT_EQ(plain->take(), (Calls{"key_up P", "key_up P double", "key_up P", "key_up P double"}));
}

// A willAppear held up by the contexts lock, or any older event whose task runs late, never
// replaces settings that arrived after it.
TEST_F(Dispatch, SettingsKeepTheOrderInWhichTheyArrived) {
    auto settings = [](const char* event, const char* context, int n) {
        return std::string(R"({"event":")") + event + R"(","action":"plain","context":")" +
               context + R"(","payload":{"settings":{"n":)" + std::to_string(n) + "}}}";
    };
    plain->hold_will_appear = 100ms;
    dispatch(settings("willAppear", "A", 1));  // holds the contexts lock for 100 ms
    dispatch(settings("willAppear", "B", 1));  // waits for it
    dispatch(settings("didReceiveSettings", "B", 2));
    advance(100ms);
    advance(100ms);
    EXPECT_EQ(link.settings().value("B"), json::value(json::object{{"n", 2}}));

    HostEvent older = arrive(settings("didReceiveSettings", "C", 1));
    HostEvent newer = arrive(settings("didReceiveSettings", "C", 2));
    start(std::move(newer));
    start(std::move(older));
    EXPECT_EQ(link.settings().value("C"), json::value(json::object{{"n", 2}}));
}

// set_settings writes through; answers to our earlier writes do not roll the cache back; the
// last answer lands, whatever it holds.
TEST_F(Dispatch, OurSettingsWriteStandsUntilItsLastAnswerArrives) {
    auto value = [](int v) { return json::value(json::object{{"v", v}}); };
    auto received = [](int v) {
        return R"({"event":"didReceiveSettings","action":"plain","context":"K","payload":{"settings":{"v":)" +
               std::to_string(v) + "}}}";
    };
    auto appeared = [](int v) {
        return R"({"event":"willAppear","action":"plain","context":"K","payload":{"settings":{"v":)" +
               std::to_string(v) + "}}}";
    };
    link.set_settings("K", value(1));
    EXPECT_EQ(link.settings().value("K"), value(1));
    sent();  // the writer sends them: the next write is not folded into this one
    link.set_settings("K", value(2));
    sent();
    dispatch(received(1));  // the answer to the first write
    EXPECT_EQ(link.settings().value("K"), value(2));
    dispatch(appeared(1));  // sent before the host had our second write
    EXPECT_EQ(link.settings().value("K"), value(2));
    dispatch(received(2));
    EXPECT_EQ(link.settings().value("K"), value(2));
    dispatch(received(3));  // a property inspector wrote
    EXPECT_EQ(link.settings().value("K"), value(3));

    HostEvent stale = arrive(received(4));  // arrived before our write, handled after it
    link.set_settings("K", value(5));
    sent();
    start(std::move(stale));
    EXPECT_EQ(link.settings().value("K"), value(5));
    link.set_settings("K", value(6));
    sent();
    dispatch(received(7));  // the last answer lands, even when someone wrote after us
    EXPECT_EQ(link.settings().value("K"), value(7));
}

// The plugin is the only writer of the global document: once the stored document is merged, an
// echo of an earlier write never rolls back a member the plugin wrote since.
TEST_F(Dispatch, AGlobalSettingsEchoNeverRollsBackThePluginsWrites) {
    dispatch(
        R"({"event":"didReceiveGlobalSettings","payload":{"settings":{"tokens":{"a":"T"},"m":0}}})");
    auto write = [&](json::object members) {
        asio::co_spawn(io, link.set_global_settings(std::move(members)), rethrow);
        run();
    };
    write({{"m", 1}});
    EXPECT_EQ(
        sent(),
        (std::vector<std::string>{
            R"({"event":"setGlobalSettings","context":"PLUGIN","payload":{"tokens":{"a":"T"},"m":1}})",
            R"({"event":"getGlobalSettings","context":"PLUGIN"})"}));
    write({{"m", 2}});
    write({{"n", 1}});
    dispatch(
        R"({"event":"didReceiveGlobalSettings","payload":{"settings":{"tokens":{"a":"T"},"m":1,"grayscale":true}}})");
    EXPECT_EQ(json::value(link.global().object()),
              json::parse(R"({"tokens":{"a":"T"},"m":2,"n":1,"grayscale":true})"));
    // Both writes went out in one document, made when the writer took it.
    EXPECT_EQ(
        sent(),
        (std::vector<std::string>{
            R"({"event":"setGlobalSettings","context":"PLUGIN","payload":{"tokens":{"a":"T"},"m":2,"n":1,"grayscale":true}})",
            R"({"event":"getGlobalSettings","context":"PLUGIN"})"}));
}

// Echoes that arrive while the task of the one before has not run yet fold into one document:
// one task merges them, in the order they arrived, whatever the number that came.
TEST_F(Dispatch, EchoesThatArriveWhileTheirTaskWaitsFoldIntoOneMergedInArrivalOrder) {
    registry.register_action(plain);
    auto echo = [&](const char* settings) {
        return arrive(std::string(R"({"event":"didReceiveGlobalSettings","payload":{"settings":)") +
                      settings + "}}");
    };
    const DispatchLink reader(link);
    HostEvent first = echo(R"({"a":1,"b":1})");
    EXPECT_FALSE(reader.global().fold(first)) << "the first needs a task";
    for (int i = 2; i <= 100; ++i) {
        HostEvent later =
            echo(("{\"b\":" + std::to_string(i) + ",\"c\":" + std::to_string(i) + "}").c_str());
        EXPECT_TRUE(reader.global().fold(later)) << i;
    }
    HostEvent not_an_object = echo("[1]");
    EXPECT_TRUE(reader.global().fold(not_an_object));
    EXPECT_TRUE(first.settings().is_null()) << "the document moved out of the event";

    bool loaded = false;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            co_await link.global().loaded();
            loaded = true;
        },
        rethrow);
    run();
    EXPECT_FALSE(loaded);
    start(std::move(first));
    EXPECT_TRUE(loaded);
    EXPECT_EQ(json::value(link.global().object()), json::parse(R"({"a":1,"b":100,"c":100})"));
    EXPECT_EQ(plain->take(), Calls{"did_receive_global_settings"});

    // Taken: the next echo needs a task again, and an unfolded event merges its own document.
    HostEvent next = echo(R"({"a":2})");
    EXPECT_FALSE(reader.global().fold(next));
    start(std::move(next));
    host_event_global(json::object{{"c", 3}});
    EXPECT_EQ(json::value(link.global().object()), json::parse(R"({"a":2,"b":100,"c":3})"));
}

// Echoes that arrive while their task runs fold too: that task merges them before its next
// action, goes round again for the actions it had called before, and only once it has ended does
// an echo need a task again. A burst of echoes holds one task, not one each.
TEST_F(Dispatch, EchoesThatArriveWhileTheirTaskRunsAreMergedByItWhichGoesRoundAgain) {
    held->hold_global_settings = 100ms;  // the first action registered: the task waits in it
    auto echo = [&](const std::string& settings) {
        return arrive(R"({"event":"didReceiveGlobalSettings","payload":{"settings":)" + settings +
                      "}}");
    };
    const DispatchLink reader(link);
    HostEvent first = echo(R"({"a":1,"b":1})");
    ASSERT_FALSE(reader.global().fold(first));
    start(std::move(first));
    EXPECT_EQ(held->take(), Calls{"did_receive_global_settings"});
    EXPECT_EQ(plain->take(), Calls{});
    for (int i = 2; i <= 50; ++i) {
        HostEvent later = echo("{\"b\":" + std::to_string(i) + "}");
        EXPECT_TRUE(reader.global().fold(later)) << i;
    }
    EXPECT_EQ(json::value(link.global().object()), json::parse(R"({"a":1,"b":1})"));

    advance(100ms);
    // Merged before the next action, in the order the echoes came; the first action, called
    // before, is called again.
    EXPECT_EQ(json::value(link.global().object()), json::parse(R"({"a":1,"b":50})"));
    EXPECT_EQ(plain->take(), Calls{"did_receive_global_settings"});
    EXPECT_EQ(shared->take(), Calls{"did_receive_global_settings"});
    EXPECT_EQ(held->take(), Calls{"did_receive_global_settings"});
    HostEvent during_second = echo(R"({"c":1})");
    EXPECT_TRUE(reader.global().fold(during_second)) << "the same task takes it";

    advance(100ms);
    EXPECT_EQ(json::value(link.global().object()), json::parse(R"({"a":1,"b":50,"c":1})"));
    EXPECT_EQ(plain->take(), Calls{"did_receive_global_settings"});
    EXPECT_EQ(held->take(), Calls{"did_receive_global_settings"}) << "a third round";
    advance(100ms);
    EXPECT_EQ(plain->take(), Calls{"did_receive_global_settings"});
    EXPECT_EQ(held->take(), Calls{}) << "nothing came after the third round's first action";
    EXPECT_EQ(clock->sleepers(), 0u);

    HostEvent after = echo(R"({"c":2})");
    EXPECT_FALSE(reader.global().fold(after)) << "the task has ended: the next echo needs one";
    held->hold_global_settings = 0ms;
    start(std::move(after));
    EXPECT_EQ(clock->sleepers(), 0u);
    EXPECT_EQ(json::value(link.global().object()), json::parse(R"({"a":1,"b":50,"c":2})"));
}

TEST_F(Dispatch, AWriteThatWouldGrowTheGlobalDocumentPastItsLimitIsRefused) {
    dispatch(R"({"event":"didReceiveGlobalSettings","payload":{"settings":{"tokens":{"a":"T"}}}})");
    const std::string secret(global_settings_limit / 2, 's');
    auto write = [&](json::object members) {
        asio::co_spawn(io, link.set_global_settings(std::move(members)), rethrow);
        run();
    };
    write({{"big1", secret}});
    EXPECT_EQ(sent().size(), 2u);
    const json::object before = link.global().object();

    ::testing::internal::CaptureStderr();
    write({{"big2", secret}});
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "global settings not written: the document would exceed " +
                       std::to_string(global_settings_limit) + " bytes\n");
    EXPECT_EQ(link.global().object(), before);
    EXPECT_TRUE(sent().empty());

    // Up to the limit exactly, and writes that shrink the document, are taken.
    const std::size_t used = json::serialize(before).size();
    const std::size_t room = global_settings_limit - used - std::string(R"(,"fit":"")").size();
    write({{"fit", std::string(room, 'f')}});
    ASSERT_EQ(sent().size(), 2u);
    write({{"big1", "small"}});
    const auto frames = sent();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(json::parse(frames[0]).at("payload").at("big1"), "small");
}

TEST_F(Dispatch, AStoredDocumentOverTheLimitStillTakesWritesThatDoNotGrowIt) {
    const std::string big(global_settings_limit + 10, 'x');
    host_event_global(json::object{{"big", big}, {"m", 1}});
    auto write = [&](json::object members) {
        asio::co_spawn(io, link.set_global_settings(std::move(members)), rethrow);
        run();
    };
    ::testing::internal::CaptureStderr();
    write({{"new", 1}});
    EXPECT_FALSE(::testing::internal::GetCapturedStderr().empty());
    EXPECT_TRUE(sent().empty());
    write({{"m", 2}});
    EXPECT_EQ(sent().size(), 2u);
    write({{"big", ""}});
    write({{"new", 1}});
    EXPECT_EQ(link.global().object().at("new"), 1);
}

TEST(ActionRegistry, FindsByUuidAndALaterRegistrationReplaces) {
    auto clock = std::make_shared<ManualClock>();
    ActionRegistry registry;
    auto first = std::make_shared<Recorder>("a", 0.0f, clock);
    auto second = std::make_shared<Recorder>("a", 5.0f, clock);
    registry.register_action(first);
    registry.register_action(std::make_shared<Recorder>("b", 0.0f, clock));
    registry.register_action(second);
    EXPECT_EQ(registry.find("a"), second.get());
    // Two entries and not three: the later registration takes the place of the earlier one with
    // the same uuid, and it keeps its position at the front of the list.
    EXPECT_EQ(registry.all().size(), 2u);
    EXPECT_EQ(registry.all()[0]->uuid(), "a");
    EXPECT_EQ(registry.find("c"), nullptr);
}

// Many events at once on several threads: the caches stay whole and every lock is released.
TEST(DispatchThreaded, ConcurrentEventsKeepTheCachesConsistent) {
    asio::thread_pool pool(4);
    auto clock = std::make_shared<ManualClock>();
    plugin::test::LinkRig rig(pool.get_executor(), clock, "PLUGIN");
    const HostLink& link = rig.link;
    ActionRegistry registry;
    auto plain = std::make_shared<Recorder>("plain", 0.0f, clock);
    registry.register_action(plain);

    auto spawn = [&](const std::string& text) {
        auto event = *decode_event(text);
        DispatchLink(link).stamp_arrival(event);
        asio::co_spawn(pool, handle_event(std::move(event), link, rig.web_app, registry), rethrow);
    };
    constexpr int keys = 40;
    for (int i = 0; i < keys; ++i) {
        const std::string ctx = "K" + std::to_string(i);
        spawn(R"({"event":"willAppear","action":"plain","context":")" + ctx +
              R"(","payload":{"settings":{"n":)" + std::to_string(i) + "}}}");
        spawn(R"({"event":"didReceiveGlobalSettings","payload":{"settings":{"m)" +
              std::to_string(i) + R"(":1}}})");
        spawn(R"({"event":"keyUp","action":"plain","context":")" + ctx + R"("})");
        asio::co_spawn(pool, link.set_global_settings(json::object{{"s" + std::to_string(i), i}}),
                       rethrow);
    }
    pool.join();

    std::vector<std::string> all;
    asio::io_context io;
    asio::co_spawn(
        io, [&]() -> asio::awaitable<void> { all = co_await link.keys().contexts("plain"); },
        rethrow);
    io.run();
    EXPECT_EQ(all.size(), static_cast<std::size_t>(keys));
    EXPECT_EQ(link.global().object().size(), static_cast<std::size_t>(2 * keys));
    for (int i = 0; i < keys; ++i) {
        EXPECT_EQ(link.settings().value("K" + std::to_string(i)),
                  json::value(json::object{{"n", i}}));
    }
    // Every key event reaches the action once, and so does every global document.
    std::size_t appeared = 0, released = 0, rounds = 0;
    for (const auto& call : plain->take()) {
        if (call.starts_with("will_appear "))
            ++appeared;
        else if (call.starts_with("key_up "))
            ++released;
        else if (call == "did_receive_global_settings")
            ++rounds;
        else
            ADD_FAILURE() << "unexpected call " << call;
    }
    EXPECT_EQ(appeared, static_cast<std::size_t>(keys));
    EXPECT_EQ(released, static_cast<std::size_t>(keys));
    EXPECT_EQ(rounds, static_cast<std::size_t>(keys));
    // Writes made while a setGlobalSettings was unsent went out with it: the document is made
    // when the writer takes it, so the last one holds every member.
    std::vector<std::string> frames;
    while (auto frame = rig.commands->try_pop()) frames.push_back(std::move(*frame));
    ASSERT_GE(frames.size(), 2u);
    ASSERT_LE(frames.size(), static_cast<std::size_t>(2 * keys));
    EXPECT_EQ(frames.back(), R"({"event":"getGlobalSettings","context":"PLUGIN"})");
    const json::value last = json::parse(frames[frames.size() - 2]);
    EXPECT_EQ(last.at("payload").as_object().size(), static_cast<std::size_t>(2 * keys));
}

}  // namespace

namespace {

struct RoutedCase {
    const char* action;
    // Must be written compactly, without spaces between tokens, because it is compared with the
    // serialized form that the recorder logs.
    const char* payload;
    bool to_shared;  // otherwise to the named action
};

}  // namespace

// Some hosts deliver an inspector's messages under its key's action instead of "shared".
TEST_F(Dispatch, PluginWideInspectorMessagesFromAnyKeyGoToShared) {
    // A message goes to shared when it has no "action" member and holds resetAll, grayscale, or
    // authorization together with code. The value does not matter, so grayscale false counts too,
    // and further members do no harm.
    const RoutedCase cases[] = {
        {"plain", R"({"authorization":"id","code":"12 34"})", true},
        {"plain", R"({"resetAll":true})", true},
        {"plain", R"({"grayscale":false})", true},
        {"held", R"({"grayscale":true,"other":1})", true},
        {"shared", R"({"authorization":"id","code":"1"})", true},
        // The key's own messages carry "action"; half a pairing message is not one.
        {"plain", R"({"action":"select","authorization":"id","code":"1"})", false},
        {"plain", R"({"action":"show","grayscale":true})", false},
        {"plain", R"({"authorization":"id"})", false},
        {"plain", R"({"code":"1"})", false},
        {"plain", R"({"reset":true,"grayscal":false})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.payload);
        dispatch(std::string(R"({"event":"sendToPlugin","action":")") + c.action +
                 R"(","context":"C","payload":)" + c.payload + "}");
        const Calls expected{std::string("send_to_plugin ") + c.payload};
        Recorder& named = std::string_view(c.action) == "held"     ? *held
                          : std::string_view(c.action) == "shared" ? *shared
                                                                   : *plain;
        Recorder& other = c.to_shared ? *shared : named;
        // take() empties the receiver's log, so the three checks below can expect empty lists for
        // all actions. They show that no second action got a copy.
        EXPECT_EQ(other.take(), expected);
        EXPECT_EQ(plain->take(), Calls{});
        EXPECT_EQ(held->take(), Calls{});
        EXPECT_EQ(shared->take(), Calls{});
    }
    // From a key whose action is not registered, nothing is handled.
    dispatch(
        R"({"event":"sendToPlugin","action":"nobody","context":"C","payload":{"resetAll":true}})");
    EXPECT_EQ(shared->take(), Calls{});
}

// A release is told which keyDown it ends, whatever order their tasks run in.
TEST_F(Dispatch, AReleaseKnowsThePressItEnds) {
    HostEvent lone_up = arrive(key("keyUp", "plain", "P"));
    HostEvent down = arrive(key("keyDown", "plain", "P"));
    HostEvent other_down = arrive(key("keyDown", "plain", "Q"));
    HostEvent up = arrive(key("keyUp", "plain", "P"));
    HostEvent second_up = arrive(key("keyUp", "plain", "P"));
    HostEvent next_down = arrive(key("keyDown", "plain", "P"));
    HostEvent next_up = arrive(key("keyUp", "plain", "P"));
    // 0 means that the release ends no known press. The events are stamped but not started here,
    // so the link between release and press is made on arrival.
    EXPECT_EQ(lone_up.down_sequence, 0u);
    EXPECT_EQ(up.down_sequence, down.sequence);
    // The press was already ended by the release before it, and one press is not matched twice.
    // The keyDown of Q in between did not disturb P either.
    EXPECT_EQ(second_up.down_sequence, 0u);
    EXPECT_EQ(next_up.down_sequence, next_down.sequence);
    // Sequence numbers of real events must differ from 0, or a matched press could not be told
    // from none.
    EXPECT_NE(other_down.sequence, 0u);
}

// A key that works through the web app and does nothing else.
class WebAppKey final : public KeyAction {
public:
    WebAppKey() : KeyAction(KindFacts{.uuid = "webapp", .uses_web_app = true}) {}
};

// Pages open while web apps connect, go and update from many threads: only the page of the key
// that uses the web app hears of it, at most one message of it waits, and the last state comes.
TEST(DispatchThreaded, TheLinksStateFromManyThreadsReachesOnlyTheWebAppKeysPage) {
    asio::thread_pool pool(4);
    auto clock = std::make_shared<ManualClock>();
    plugin::test::LinkRig rig(pool.get_executor(), clock, "PLUGIN");
    CommandQueue& commands = *rig.commands;
    ActionRegistry registry;
    registry.register_action(std::make_shared<Recorder>("plain", 0.0f, clock));
    registry.register_action(std::make_shared<WebAppKey>());

    std::atomic<int> running{0};
    std::atomic<int> failed{0};
    auto run = [&](asio::awaitable<void> task) {
        ++running;
        asio::co_spawn(pool, std::move(task), [&](std::exception_ptr e) {
            if (e) ++failed;
            --running;
        });
    };
    auto appear = [&](const char* action, const char* context) {
        run(handle_event(*decode_event(std::string(R"({"event":"propertyInspectorDidAppear",)") +
                                       R"("action":")" + action + R"(","context":")" + context +
                                       R"(","device":"D"})"),
                         rig.link, rig.web_app, registry));
    };
    // A connection's life: it opens, sends its updates, and three of eight end.
    auto connection = [](WebAppLink on, bool ends) -> asio::awaitable<void> {
        co_await on.connected();
        for (int i = 0; i < 50; ++i) co_await on.updated();
        if (ends) co_await on.disconnected();
    };
    appear("plain", "P1");
    for (int i = 0; i < 8; ++i) {
        if (i == 2) appear("webapp", "W1");
        run(connection(rig.web_app, i % 3 == 0));
    }
    std::size_t most_waiting = 0;
    auto wait_for = [&](auto done) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            most_waiting = std::max(most_waiting, commands.size());
            std::this_thread::sleep_for(1ms);
        }
        return done();
    };
    ASSERT_TRUE(wait_for([&] { return running == 0; }));
    EXPECT_EQ(failed, 0);
    auto drain = [&] {
        std::vector<json::object> frames;
        while (auto frame = commands.try_pop()) frames.push_back(json::parse(*frame).as_object());
        return frames;
    };
    for (const auto& frame : drain()) EXPECT_EQ(frame.at("context"), "W1");

    // Everything came at one moment: the last state is the page's next message, a second on.
    clock->advance(1000ms);
    ASSERT_TRUE(wait_for([&] { return commands.size() > 0; }));
    const auto last = drain();
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].at("context"), "W1");
    EXPECT_EQ(last[0].at("payload"),
              json::parse(R"({"link":{"webApps":5,"updateAgeMs":1000,"portTaken":null}})"));
    EXPECT_LE(most_waiting, 1u);
    pool.join();
}
