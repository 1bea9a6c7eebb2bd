#include "host/replay_guard.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_event.hpp"

using namespace plugin::host;

namespace {

HostEvent event(EventKind kind, std::string context = "K") {
    HostEvent e;
    e.kind = kind;
    e.context = std::move(context);
    return e;
}

// The push (or release) of a dial as hosts before Stream Deck 6.5 tell it.
HostEvent dial_press(bool pressed, std::string context) {
    HostEvent e = event(EventKind::dial_press, std::move(context));
    e.pressed = pressed;
    return e;
}

// Each case is a run of events as they arrive, with whether each is handled.
TEST(ReplayGuard, IgnoresWhatThePlayerDidBeforeTheStoredSettingsAndTheReleasesOfThosePresses) {
    using K = EventKind;
    struct Step {
        HostEvent event;
        bool admitted;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const HostEvent settings = event(K::did_receive_global_settings, "");
    const std::vector<Case> cases = {
        {"presses before, keys appearing and settings pass",
         {{event(K::will_appear), true},
          {event(K::key_down), false},
          {event(K::key_up), false},
          {event(K::dial_rotate), false},
          {event(K::touch_tap), false},
          {event(K::did_receive_settings), true},
          {settings, true},
          {event(K::key_down), true},
          {event(K::key_up), true}}},
        {"a key held while the settings arrive: its release is ignored",
         {{event(K::key_down, "A"), false},
          {event(K::key_down, "B"), false},
          {event(K::key_up, "B"), false},
          {settings, true},
          {event(K::key_up, "B"), true},
          {event(K::key_up, "A"), false},
          {event(K::key_up, "A"), true}}},
        {"a new press of the held key starts afresh",
         {{event(K::key_down, "A"), false},
          {settings, true},
          {event(K::key_down, "A"), true},
          {event(K::key_up, "A"), true}}},
        {"a dial pushed before and released after: its release is ignored, its turns are not",
         {{event(K::dial_down, "D"), false},
          {event(K::dial_rotate, "D"), false},
          {settings, true},
          {event(K::dial_rotate, "D"), true},
          {event(K::touch_tap, "D"), true},
          {event(K::dial_up, "D"), false},
          {event(K::dial_down, "D"), true},
          {event(K::dial_up, "D"), true}}},
        {"the older dialPress counts as the push and the release",
         {{dial_press(true, "D"), false},
          {settings, true},
          {dial_press(false, "D"), false},
          {dial_press(true, "D"), true},
          {dial_press(false, "D"), true}}},
        {"a key and a dial apart",
         {{event(K::key_down, "A"), false},
          {settings, true},
          {event(K::dial_down, "D"), true},
          {event(K::dial_up, "D"), true},
          {event(K::key_up, "A"), false}}},
        {"later echoes change nothing",
         {{settings, true},
          {event(K::key_down), true},
          {settings, true},
          {event(K::key_up), true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayGuard guard;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_EQ(guard.admits(c.steps[i].event), c.steps[i].admitted) << "step " << i;
        }
    }
}

}  // namespace
