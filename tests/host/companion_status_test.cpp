#include "host/companion_status.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <string>
#include <vector>

#include "host/page_schedule.hpp"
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

// One step of a page schedule's life, at `ms` after the start: a page appears or disappears,
// the state changes, or only the time passes. After each step the pages due are taken.
struct Step {
    int ms;
    enum { appear, disappear, change, tick } op;
    const char* context = "";
};

struct ScheduleCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> sent;  // "ms context" of each message, in order
};

TEST(PageSchedule, EachPageGetsAtMostOneMessageAnIntervalAndTheLastChangeAlwaysArrives) {
    const ScheduleCase cases[] = {
        {"a page gets a message when it appears and one more an interval later",
         {{0, Step::appear, "A"}, {500, Step::tick}, {1000, Step::tick}, {5000, Step::tick}},
         {"0 A", "1000 A"}},
        {"changes within an interval are one message at its end",
         {{0, Step::appear, "A"},
          {1000, Step::tick},
          {1200, Step::change},
          {1300, Step::change},
          {1999, Step::change},
          {2000, Step::tick},
          {2100, Step::tick},
          {9000, Step::tick}},
         {"0 A", "1000 A", "2000 A"}},
        {"a change after a quiet interval goes at once",
         {{0, Step::appear, "A"}, {1000, Step::tick}, {4000, Step::change}, {4500, Step::tick}},
         {"0 A", "1000 A", "4000 A"}},
        {"a change while the page's second message waits is that message",
         {{0, Step::appear, "A"}, {300, Step::change}, {1000, Step::tick}, {3000, Step::tick}},
         {"0 A", "1000 A"}},
        {"pages keep intervals of their own",
         {{0, Step::appear, "A"},
          {600, Step::appear, "B"},
          {1000, Step::tick},
          {1600, Step::tick},
          {1700, Step::change},
          {2000, Step::tick},
          {2600, Step::tick}},
         {"0 A", "600 B", "1000 A", "1600 B", "2000 A", "2600 B"}},
        {"a page that went gets nothing; one that comes again starts over",
         {{0, Step::appear, "A"},
          {100, Step::disappear, "A"},
          {200, Step::change},
          {1000, Step::tick},
          {1100, Step::appear, "A"},
          {1200, Step::change},
          {2100, Step::tick}},
         {"0 A", "1100 A", "2100 A"}},
    };
    for (const auto& c : cases) {
        PageSchedule schedule(1000ms);
        const PageSchedule::time_point start = std::chrono::steady_clock::now();
        std::vector<std::string> sent;
        for (const Step& step : c.steps) {
            const auto now = start + std::chrono::milliseconds(step.ms);
            switch (step.op) {
                case Step::appear:
                    schedule.appeared(step.context, "act");
                    break;
                case Step::disappear:
                    schedule.disappeared(step.context);
                    break;
                case Step::change:
                    schedule.changed();
                    break;
                case Step::tick:
                    break;
            }
            for (const auto& page : schedule.take_due(now)) {
                EXPECT_EQ(page.action, "act") << c.name;
                sent.push_back(std::to_string(step.ms) + " " + page.context);
            }
            // Nothing due is left behind: what waits is due later than now.
            if (auto next = schedule.next_due()) {
                EXPECT_GT(*next, now) << c.name;
            }
        }
        EXPECT_EQ(sent, c.sent) << c.name;
    }
}

// The link's state (CompanionStatus) through the process's link to the web app, its command
// queue drained by the test as the writer would.
struct CompanionStatusTest : ::testing::Test {
    asio::io_context io;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    plugin::test::LinkRig rig{io.get_executor(), clock, "PLUGIN"};
    CommandQueue& queue = *rig.commands;
    const WebAppLink& status = rig.web_app;

    // Runs what is ready; the io_context has stopped each time it ran out of work.
    void poll() {
        io.restart();
        io.poll();
    }
    void run(asio::awaitable<void> task) {
        asio::co_spawn(io, std::move(task), rethrow);
        poll();
    }
    void advance(std::chrono::milliseconds by) {
        clock->advance(by);
        poll();
    }
    // The payloads sent so far that the test has not taken, by context.
    std::vector<std::pair<std::string, json::value>> sent() {
        std::vector<std::pair<std::string, json::value>> out;
        while (auto frame = queue.try_pop()) {
            const json::object message = json::parse(*frame).as_object();
            EXPECT_EQ(message.at("event"), "sendToPropertyInspector");
            EXPECT_EQ(message.at("action"), "com.vorn.streamdeck.vault");
            out.emplace_back(std::string(message.at("context").as_string()), message.at("payload"));
        }
        return out;
    }
    static json::value link(std::size_t web_apps, json::value age,
                            json::value port_taken = nullptr) {
        return json::object{{"link",
                             {{"webApps", web_apps},
                              {"updateAgeMs", std::move(age)},
                              {"portTaken", std::move(port_taken)}}}};
    }
};

TEST_F(CompanionStatusTest, APortTakenByAnotherProgramIsShownUntilTheServerListens) {
    using Sent = std::vector<std::pair<std::string, json::value>>;
    run(status.port_taken(9120));
    // A page that appears meanwhile hears of it at once, and again once the server listens.
    run(status.page_appeared("com.vorn.streamdeck.vault", "K1"));
    EXPECT_EQ(sent(), (Sent{{"K1", link(0, nullptr, 9120)}}));
    advance(1000ms);
    EXPECT_EQ(sent(), (Sent{{"K1", link(0, nullptr, 9120)}}));
    advance(9000ms);
    run(status.port_taken(std::nullopt));
    EXPECT_EQ(sent(), (Sent{{"K1", link(0, nullptr)}}));
    run(status.connected());
    advance(1000ms);
    EXPECT_EQ(sent(), (Sent{{"K1", link(1, nullptr)}}));
    EXPECT_EQ(clock->sleepers(), 0u);
}

TEST_F(CompanionStatusTest, APageGetsTheStateWhenItAppearsAndWhenItChanges) {
    run(status.page_appeared("com.vorn.streamdeck.vault", "K1"));
    using Sent = std::vector<std::pair<std::string, json::value>>;
    EXPECT_EQ(sent(), (Sent{{"K1", link(0, nullptr)}}));
    advance(1000ms);
    EXPECT_EQ(sent(), (Sent{{"K1", link(0, nullptr)}}));

    run(status.connected());
    EXPECT_EQ(sent(), (Sent{}));  // the page had a message less than a second ago
    advance(999ms);
    EXPECT_EQ(sent(), (Sent{}));
    advance(1ms);
    EXPECT_EQ(sent(), (Sent{{"K1", link(1, nullptr)}}));

    // The age is the one when the message is made; a page's unsent message gives way to its
    // newer one.
    advance(5000ms);
    run(status.updated());
    EXPECT_EQ(queue.size(), 1u);
    advance(300ms);
    run(status.disconnected());
    advance(700ms);
    EXPECT_EQ(sent(), (Sent{{"K1", link(0, 1000)}}));

    // A second page gets the state as it is; a page gone gets nothing more.
    advance(12000ms);
    run(status.page_appeared("com.vorn.streamdeck.vault", "K2"));
    EXPECT_EQ(sent(), (Sent{{"K2", link(0, 13000)}}));
    status.page_disappeared("K1");
    run(status.connected());
    advance(1000ms);
    EXPECT_EQ(sent(), (Sent{{"K2", link(1, 14000)}}));
    advance(10000ms);
    EXPECT_EQ(sent(), (Sent{}));
    EXPECT_EQ(clock->sleepers(), 0u);
}

TEST_F(CompanionStatusTest, AFloodOfUpdatesSendsAPageOneMessageASecondAndTheLastStateArrives) {
    run(status.page_appeared("com.vorn.streamdeck.vault", "K1"));
    run(status.connected());
    std::vector<ManualClock::time_point> times;
    std::size_t most_waiting = 0;
    for (int i = 0; i < 3500; ++i) {
        run(status.updated());
        most_waiting = std::max(most_waiting, queue.size());
        for (std::size_t n = sent().size(); n > 0; --n) times.push_back(clock->now());
        advance(1ms);
    }
    // A message a second: the one on appearing, then one at the end of each interval.
    ASSERT_EQ(times.size(), 4u);
    for (std::size_t i = 1; i < times.size(); ++i) EXPECT_EQ(times[i] - times[i - 1], 1000ms);
    EXPECT_EQ(most_waiting, 1u);

    // The updates after the last message are in the next one, made when it is sent: the last
    // update came 501 ms before it.
    advance(500ms);
    const auto last = sent();
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].second, link(1, 501));
    advance(5000ms);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(clock->sleepers(), 0u);
}

TEST_F(CompanionStatusTest, AMessageDueSoonerIsNotHeldBackByOneDueLater) {
    using Sent = std::vector<std::pair<std::string, json::value>>;
    run(status.page_appeared("com.vorn.streamdeck.vault", "A"));
    EXPECT_EQ(sent(), (Sent{{"A", link(0, nullptr)}}));
    advance(1000ms);
    EXPECT_EQ(sent(), (Sent{{"A", link(0, nullptr)}}));
    advance(500ms);
    // B's second message is due at 2500; A's next one, after this change, at 2000.
    run(status.page_appeared("com.vorn.streamdeck.vault", "B"));
    EXPECT_EQ(sent(), (Sent{{"B", link(0, nullptr)}}));
    advance(100ms);
    run(status.connected());
    EXPECT_EQ(sent(), (Sent{}));
    advance(400ms);
    EXPECT_EQ(sent(), (Sent{{"A", link(1, nullptr)}}));
    advance(500ms);
    EXPECT_EQ(sent(), (Sent{{"B", link(1, nullptr)}}));
    advance(5000ms);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(clock->sleepers(), 0u);
}

}  // namespace
