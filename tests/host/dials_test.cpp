// The dials' strips: what each is sent when it appears, which items of what it shows go out, and
// how changes fold so that a dial gets at most one setFeedback an interval and always the last.
#include "host/dials.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <string>
#include <vector>

#include "host/dispatch_link.hpp"
#include "support/link_rig.hpp"
#include "support/manual_clock.hpp"

namespace asio = boost::asio;
namespace json = boost::json;
using namespace plugin::host;
using plugin::test::ManualClock;
using namespace std::chrono_literals;

namespace {

// Drives a DispatchLink on a manual clock and compares what the writer takes, frame by frame, with
// expected lines. Calls on the link may queue a frame or wait for a timer, but nothing reaches
// sent until at() sets the time, polls the io_context and, while writing is on, has take() turn
// the queue into lines. The first test feeds a table of timed steps through that path; the other
// two call the link directly. A line's leading number is therefore when the writer took the frame,
// not when the change was made.
const TriggerDescription turns{"Show another count", "", "", ""};

// A host link on one thread and a manual clock, with a writer that takes what is queued (unless
// the test holds it back), noting each frame as "ms event context payload".
struct StripRig {
    asio::io_context io;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // Members are built in the order they are declared: this needs io and clock, and link below
    // needs rig.
    plugin::test::LinkRig rig{io.get_executor(), clock, "PLUGIN"};
    DispatchLink link{rig.link};
    int now = 0;
    bool writing = true;
    std::vector<std::string> sent;

    // Moves to an absolute time, runs what has come due, then lets the writer take the queue.
    // Times must not go down, since the clock is advanced by the difference from now.
    void at(int ms) {
        clock->advance(std::chrono::milliseconds(ms - now));
        now = ms;
        // poll() leaves the io_context stopped once it runs out of work, and a stopped one runs
        // nothing until it is restarted.
        io.restart();
        io.poll();
        // When held back, frames stay queued and later changes can still fold into them; they get
        // the time of the take that finally comes.
        if (writing) take();
    }
    void take() {
        for (const auto& frame : rig.sent()) {
            const json::object o = json::parse(frame).as_object();
            std::string line = std::to_string(now) + " " + std::string(o.at("event").as_string()) +
                               " " + std::string(o.at("context").as_string());
            // Some events have no payload, so their line ends at the context, as in "0 showAlert
            // A".
            if (const auto* payload = o.if_contains("payload")) {
                line += " " + json::serialize(*payload);
            }
            sent.push_back(std::move(line));
        }
    }
};

// One timed call on the link. The defaults let a step that concerns no dial give only its time and
// op.
struct Step {
    int ms;
    enum { appear, disappear, show, tick, hold_writer, resume_writer } op;
    const char* context = "";
    const char* items = "{}";
};

// Runs each case on a rig of its own and compares the whole output, so an extra frame fails as
// surely as a lacking one.
TEST(Dials, ADialGetsWhatChangedFoldedToOneFeedbackAnIntervalAndAlwaysTheLast) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> sent;
    };
    // The times show an interval of 100 ms, counted from when the writer takes a setFeedback. In
    // the second case one goes at 0, the changes at 10, 20 and 50 wait, the tick at 99 sends
    // nothing and the one at 100 sends them together. In the fourth the held frame goes at 400, so
    // the change at 450 waits until 500. Members keep the order in which they first changed, hence
    // value before icon in the second case.
    const Case cases[] = {
        {"its layout and trigger when it appears, then the items shown, later only those changed",
         {{0, Step::appear, "A"},
          {0, Step::show, "A", R"({"icon":"i","value":"1"})"},
          {500, Step::show, "A", R"({"icon":"i","value":"1"})"},
          {600, Step::show, "A", R"({"icon":"i","value":"2"})"}},
         {R"(0 setFeedbackLayout A {"layout":"layouts/figure.json"})",
          R"(0 setTriggerDescription A {"rotate":"Show another count","push":"","touch":"","longTouch":""})",
          R"(0 setFeedback A {"icon":"i","value":"1"})", R"(600 setFeedback A {"value":"2"})"}},
        {"changes within an interval go at its end, merged, each item's last value",
         {{0, Step::appear, "A"},
          {0, Step::show, "A", R"({"icon":"i","value":"1"})"},
          {10, Step::show, "A", R"({"value":"2"})"},
          {20, Step::show, "A", R"({"icon":"j","value":"2"})"},
          {50, Step::show, "A", R"({"value":"3"})"},
          {99, Step::tick},
          {100, Step::tick},
          {150, Step::tick}},
         {R"(0 setFeedbackLayout A {"layout":"layouts/figure.json"})",
          R"(0 setTriggerDescription A {"rotate":"Show another count","push":"","touch":"","longTouch":""})",
          R"(0 setFeedback A {"icon":"i","value":"1"})",
          R"(100 setFeedback A {"value":"3","icon":"j"})"}},
        {"a value that comes back before it went out is not sent",
         {{0, Step::appear, "A"},
          {0, Step::show, "A", R"({"value":"1"})"},
          {10, Step::show, "A", R"({"value":"2"})"},
          {20, Step::show, "A", R"({"value":"1"})"},
          {200, Step::tick}},
         {R"(0 setFeedbackLayout A {"layout":"layouts/figure.json"})",
          R"(0 setTriggerDescription A {"rotate":"Show another count","push":"","touch":"","longTouch":""})",
          R"(0 setFeedback A {"value":"1"})"}},
        {"while the writer is behind one setFeedback waits and takes every change",
         {{0, Step::hold_writer},
          {0, Step::appear, "A"},
          {0, Step::show, "A", R"({"value":"1"})"},
          {200, Step::show, "A", R"({"value":"2"})"},
          {300, Step::show, "A", R"({"icon":"i"})"},
          {400, Step::resume_writer},
          {450, Step::show, "A", R"({"value":"3"})"},
          {500, Step::tick}},
         {R"(400 setFeedbackLayout A {"layout":"layouts/figure.json"})",
          R"(400 setTriggerDescription A {"rotate":"Show another count","push":"","touch":"","longTouch":""})",
          R"(400 setFeedback A {"value":"2","icon":"i"})", R"(500 setFeedback A {"value":"3"})"}},
        {"a dial that went gets nothing more; one that comes again starts over",
         {{0, Step::appear, "A"},
          {0, Step::show, "A", R"({"value":"1"})"},
          {10, Step::show, "A", R"({"value":"2"})"},
          {50, Step::disappear, "A"},
          {100, Step::tick},
          {200, Step::show, "A", R"({"value":"2"})"},
          {300, Step::appear, "A"},
          {300, Step::show, "A", R"({"value":"1"})"}},
         {R"(0 setFeedbackLayout A {"layout":"layouts/figure.json"})",
          R"(0 setTriggerDescription A {"rotate":"Show another count","push":"","touch":"","longTouch":""})",
          R"(0 setFeedback A {"value":"1"})",
          R"(300 setFeedbackLayout A {"layout":"layouts/figure.json"})",
          R"(300 setTriggerDescription A {"rotate":"Show another count","push":"","touch":"","longTouch":""})",
          R"(300 setFeedback A {"value":"1"})"}},
        {"a dial that goes and comes again while its setFeedback waits unsent gets the new one",
         {{0, Step::hold_writer},
          {0, Step::appear, "A"},
          {0, Step::show, "A", R"({"value":"1"})"},
          {10, Step::disappear, "A"},
          {20, Step::appear, "A"},
          {20, Step::show, "A", R"({"value":"2"})"},
          {30, Step::resume_writer}},
         {R"(30 setFeedbackLayout A {"layout":"layouts/figure.json"})",
          R"(30 setTriggerDescription A {"rotate":"Show another count","push":"","touch":"","longTouch":""})",
          R"(30 setFeedback A {"value":"2"})"}},
        {"dials keep intervals of their own; a key gets no feedback",
         {{0, Step::appear, "A"},
          {0, Step::show, "A", R"({"value":"1"})"},
          {40, Step::appear, "B"},
          {40, Step::show, "B", R"({"value":"1"})"},
          {60, Step::show, "A", R"({"value":"2"})"},
          {70, Step::show, "B", R"({"value":"2"})"},
          {70, Step::show, "K", R"({"value":"2"})"},
          {100, Step::tick},
          {140, Step::tick}},
         {R"(0 setFeedbackLayout A {"layout":"layouts/figure.json"})",
          R"(0 setTriggerDescription A {"rotate":"Show another count","push":"","touch":"","longTouch":""})",
          R"(0 setFeedback A {"value":"1"})",
          R"(40 setFeedbackLayout B {"layout":"layouts/figure.json"})",
          R"(40 setTriggerDescription B {"rotate":"Show another count","push":"","touch":"","longTouch":""})",
          R"(40 setFeedback B {"value":"1"})", R"(100 setFeedback A {"value":"2"})",
          R"(140 setFeedback B {"value":"2"})"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StripRig r;
        for (const auto& step : c.steps) {
            // The clock moves before the call so that the change is made at the step's own time;
            // now must follow, or at() below would advance by the same amount again.
            r.clock->advance(std::chrono::milliseconds(step.ms - r.now));
            r.now = step.ms;
            switch (step.op) {
                case Step::appear:
                    r.link.dials().appeared(step.context, "layouts/figure.json", &turns);
                    break;
                case Step::disappear:
                    r.link.dials().disappeared(step.context);
                    break;
                // The items are what the dial should now show, not a ready message: repeating the
                // same ones at 500 in the first case sends nothing.
                case Step::show:
                    r.link.set_feedback(step.context, json::parse(step.items).as_object());
                    break;
                case Step::hold_writer:
                    r.writing = false;
                    break;
                case Step::resume_writer:
                    r.writing = true;
                    break;
                case Step::tick:
                    break;
            }
            // No time is left to pass here, so this only runs the tasks that are ready and lets
            // the writer take.
            r.at(step.ms);
            // A dial's layout, trigger and setFeedback wait, and at most one setFeedback of an
            // earlier appearance of it.
            if (!r.writing) {
                EXPECT_LE(r.rig.commands->size(), 4u);
            }
        }
        EXPECT_EQ(r.sent, c.sent);
        // No timer may outlive its use. The first case ends right at a send, at 600, so a dial
        // with nothing waiting must not keep one.
        EXPECT_EQ(r.clock->sleepers(), 0u);
    }
}

// Forty turns in a second, each changing what the dial shows: a setFeedback an interval at
// most, and the last turn's figure the last sent.
TEST(Dials, ABurstOfTurnsIsAFeedbackAnInterval) {
    StripRig r;
    r.link.dials().appeared("A", "layouts/figure.json", nullptr);
    for (int turn = 1; turn <= 40; ++turn) {
        // Shown before the clock moves: turn 1 comes at 0 ms and turn 40 at 975, with a take every
        // 25 ms from 25 to 1000.
        r.link.set_feedback("A", json::object{{"value", std::to_string(turn)}});
        r.at(turn * 25);
    }
    // Leaves ample time for the last interval to end, so that a figure still waiting goes out.
    r.at(2000);
    std::vector<std::string> feedback;
    for (const auto& line : r.sent) {
        // The spaces on both sides keep setFeedbackLayout lines out of the count.
        if (line.find(" setFeedback A ") != std::string::npos) feedback.push_back(line);
    }
    // About a second of turns at one message per 100 ms gives ten or so; forty would mean that
    // nothing was folded.
    EXPECT_LE(feedback.size(), 11u);
    // The lower bound catches the opposite error, a dial that is updated only once the turning
    // stops.
    EXPECT_GE(feedback.size(), 9u);
    // Stops the test here, as back() on an empty vector is undefined.
    ASSERT_FALSE(feedback.empty());
    EXPECT_NE(feedback.back().find(R"({"value":"40"})"), std::string::npos) << feedback.back();
}

TEST(Dials, ADialIsToldWhatItsPushDoesWhenThatChangesAndGetsNoOkMark) {
    StripRig r;
    // With an empty layout name no setFeedbackLayout is expected.
    r.link.dials().appeared("A", "", &turns);
    r.link.set_trigger_description("A", turns);
    const TriggerDescription collects{"Show another count", "Collect", "Collect", ""};
    // Nothing has been taken yet, so this replaces the waiting description: one frame goes out,
    // with the later text. The repeat on the next line adds none.
    r.link.set_trigger_description("A", collects);
    r.link.set_trigger_description("A", collects);
    // K never appeared as a dial, so it gets no description.
    r.link.set_trigger_description("K", collects);
    // Dropped for a dial, while the alert below still goes out; the same call for K, which is not
    // a dial, is sent.
    r.link.show_ok("A");
    r.link.show_alert("A");
    r.link.show_ok("K");
    r.at(0);
    EXPECT_EQ(
        r.sent,
        (std::vector<std::string>{
            R"(0 setTriggerDescription A {"rotate":"Show another count","push":"Collect","touch":"Collect","longTouch":""})",
            "0 showAlert A", "0 showOk K"}));
}

}  // namespace
