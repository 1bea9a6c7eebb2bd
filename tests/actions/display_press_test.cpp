// Presses on the display keys, through a real HostLink: what reaches the web app's queue and
// what reaches the host's.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "actions/farming_mode.hpp"
#include "actions/key_caches.hpp"
#include "actions/kinds.hpp"
#include "actions/max_power.hpp"
#include "actions/metrics.hpp"
#include "actions/postmaster.hpp"
#include "actions/vault.hpp"
#include "async/report_failure.hpp"
#include "host/host_link.hpp"
#include "support/link_rig.hpp"
#include "support/manual_clock.hpp"

namespace asio = boost::asio;
namespace json = boost::json;
using namespace plugin;

namespace {

// What one press queued: `requests` for the web app, `commands` for the host. Both lists are
// compared whole, so an extra frame fails a case just as a missing one does.
struct Sent {
    std::vector<std::string> requests;
    std::vector<std::string> commands;
};

// Runs one handler of `action` for an event of `kind` on key "K" with `settings` on `io` and
// returns what it queued through `rig`.
Sent press(asio::io_context& io, const test::LinkRig& rig, host::KeyAction& action,
           host::EventKind kind, std::string_view settings) {
    const host::HostLink& link = rig.link;
    host::HostEvent event;
    event.kind = kind;
    event.action = std::string(action.uuid());
    event.context = "K";
    event.payload = json::object{{"settings", json::parse(settings)}};
    // Any kind but key_down takes the key_up path. The coroutine does not start here but once
    // co_spawn has handed it to `io`; `event` outlives the run below, so a reference to it held by
    // the handler stays good meanwhile.
    auto handler = kind == host::EventKind::key_down ? action.key_down(event, link)
                                                     : action.key_up(event, link);
    // A handler that throws fails the test: the host link would only log it and go on.
    std::exception_ptr failure;
    // io.run() returns when no work is left, which can also happen with the handler still
    // suspended. Only the completion callback sets this flag, so it tells the two apart.
    bool finished = false;
    asio::co_spawn(io, std::move(handler), [&](std::exception_ptr e) {
        failure = e;
        finished = true;
    });
    // An io_context that has run out of work stays stopped, and run() would then return at once.
    // All presses share one `io`, so without the restart the second handler would never run.
    io.restart();
    io.run();
    EXPECT_TRUE(finished) << "the handler never finished";
    if (failure) {
        // Rethrowing is the way to get at the message inside an exception_ptr; the last catch
        // takes whatever does not derive from std::exception.
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the handler threw: " << e.what();
        } catch (...) {
            ADD_FAILURE() << "the handler threw";
        }
    }
    // Read after the run, when the handler has queued its frames. The cases compare this with the
    // frames of a single press, so they rely on both calls giving only what came since the last
    // read.
    return Sent{rig.requests(), rig.sent()};
}

// Compared as exact text, so member order and spacing count. The context is the "K" that press()
// puts in its event.
const std::string show_ok = R"({"event":"showOk","context":"K"})";
const std::string show_alert = R"({"event":"showAlert","context":"K"})";

TEST(DisplayPresses, SendExactlyTheirRequests) {
    test::ManualClock clock;
    // Declared before the rig that takes its executor, so it is destroyed after it.
    asio::io_context io;
    const test::LinkRig rig(io.get_executor(), std::make_shared<test::ManualClock>(), "PLUGIN");
    // The host name ends in .invalid, a reserved domain that never resolves, so no icon could be
    // fetched from a real server.
    actions::KeyCaches caches("https://icons.invalid", "unused-cache", clock);
    // The vault and metrics keys get a draw function and no rig.web_app, unlike the other three.
    actions::DrawnKey vault(actions::kinds::vault, caches, actions::begin_vault_draw);
    actions::PostmasterAction postmaster(actions::kinds::postmaster, caches, rig.web_app);
    actions::PowerAction power(actions::kinds::power, caches, rig.web_app);
    actions::DrawnKey metrics(actions::kinds::metrics, caches, actions::begin_metrics_draw);
    actions::FarmingModeAction farming(actions::kinds::farming_mode, caches, rig.web_app);
    using host::EventKind;
    struct Case {
        // A reference, so both loops below press the same five action objects and whatever state
        // they keep carries over from case to case.
        host::KeyAction& action;
        EventKind kind;
        const char* settings;
        std::vector<std::string> requests;
        std::vector<std::string> commands;
    };
    // Of the seven postmaster cases only the first sends; the other six each change one thing in
    // it, such as key_up for key_down, "spoils" as the item, or 1 instead of true. Power sends on
    // key_down whatever "powerType" holds, even 7. Farming sends on key_up and, unlike those two,
    // expects no showOk.
    const Case cases[] = {
        {postmaster,
         EventKind::key_down,
         R"({"postmasterItem":"","collectPostmaster":true})",
         {R"({"action": "collectPostmaster"})"},
         {show_ok}},
        {postmaster,
         EventKind::key_up,
         R"({"postmasterItem":"","collectPostmaster":true})",
         {},
         {}},
        {postmaster, EventKind::key_down, R"({"collectPostmaster":true})", {}, {}},
        {postmaster,
         EventKind::key_down,
         R"({"postmasterItem":"","collectPostmaster":false})",
         {},
         {}},
        {postmaster, EventKind::key_down, R"({"postmasterItem":""})", {}, {}},
        {postmaster,
         EventKind::key_down,
         R"({"postmasterItem":"spoils","collectPostmaster":true})",
         {},
         {}},
        {postmaster, EventKind::key_down, R"({"postmasterItem":"","collectPostmaster":1})", {}, {}},
        {power, EventKind::key_down, "{}", {R"({"action": "maxPower"})"}, {show_ok}},
        {power,
         EventKind::key_down,
         R"({"powerType":7})",
         {R"({"action": "maxPower"})"},
         {show_ok}},
        {power, EventKind::key_up, "{}", {}, {}},
        {farming, EventKind::key_down, "{}", {}, {}},
        {farming, EventKind::key_up, "{}", {R"({"action": "farmingMode"})"}, {}},
        {vault, EventKind::key_down, "{}", {}, {}},
        {vault, EventKind::key_up, "{}", {}, {}},
        {metrics, EventKind::key_down, "{}", {}, {}},
        {metrics, EventKind::key_up, "{}", {}, {}},
    };
    // Has to come before the first loop, whose expected requests depend on the web app being
    // there.
    rig.link.web_app_opened();
    for (const auto& c : cases) {
        const auto sent = press(io, rig, c.action, c.kind, c.settings);
        SCOPED_TRACE(std::string(c.action.uuid()) + " " + c.settings);
        EXPECT_EQ(sent.requests, c.requests);
        EXPECT_EQ(sent.commands, c.commands);
    }
    // Once the web app has gone, a press that would send alerts instead and sends nothing; the
    // others still do nothing.
    rig.link.web_app_closed();
    // The same cases again, with the link's state as the only difference.
    for (const auto& c : cases) {
        const auto sent = press(io, rig, c.action, c.kind, c.settings);
        SCOPED_TRACE(std::string(c.action.uuid()) + " " + c.settings + " no web app");
        EXPECT_EQ(sent.requests, std::vector<std::string>{});
        // The expected command follows from c.requests, not c.commands: a case that sent before
        // now gives exactly one showAlert. Farming's key_up, with one request and no command in
        // the first loop, therefore expects an alert here, while its key_down still expects
        // nothing.
        EXPECT_EQ(sent.commands, c.requests.empty() ? std::vector<std::string>{}
                                                    : std::vector<std::string>{show_alert});
    }
}

}  // namespace
