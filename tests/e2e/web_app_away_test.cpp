// The keys while no web app is connected, through the built executable: the display keys and
// the dials' strips carry the away mark until a web app connects and again once it has been
// gone for the grace; presses alert and send nothing until a web app can receive them.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "codec/image_decode.hpp"
#include "e2e/companion_fixture.hpp"
#include "support/golden.hpp"
#include "support/image_samples.hpp"

namespace json = boost::json;
using namespace std::chrono_literals;

namespace plugin::test {
namespace {

constexpr std::string_view vault = "com.vorn.streamdeck.vault";
constexpr std::string_view farming = "com.vorn.streamdeck.farming-mode";
constexpr std::string_view refresh = "com.vorn.streamdeck.refresh";
constexpr std::string_view search = "com.vorn.streamdeck.search";
constexpr std::string_view power = "com.vorn.streamdeck.power";

// The figures of the vault_default golden, stored before the plugin starts.
json::object stored() {
    return json::parse(R"({"vault":{"vault":1234567,"glimmer":0,"shards":-1234,"brightDust":999},
                           "farmingMode":true})")
        .as_object();
}

class WebAppAway : public CompanionTest {
protected:
    // The pictures sent for `context` so far, in order: the images of its setImage frames (none
    // for a setImage without one), or, with `strip`, the "icon" items of its setFeedback frames.
    std::vector<std::optional<raster::Image>> pictures(std::string_view context,
                                                       bool strip = false) const {
        std::vector<std::optional<raster::Image>> out;
        for (const auto& text : host.frames()) {
            const auto v = json::parse(text);
            const auto& o = v.as_object();
            const auto* c = o.if_contains("context");
            if (!c || *c != json::string(context)) continue;
            if (o.at("event") != (strip ? "setFeedback" : "setImage")) continue;
            const auto* url = strip ? o.at("payload").as_object().if_contains("icon")
                                    : &o.at("payload").at("image");
            if (!url) continue;
            if (!url->is_string()) {
                out.emplace_back();
                continue;
            }
            const std::string u(url->as_string());
            out.push_back(codec::decode_image(base64_decode(u.substr(u.find(',') + 1))));
        }
        return out;
    }

    // Waits until a picture of `context` after the first `from` matches `golden`; its index.
    std::optional<std::size_t> wait_picture(std::string_view context, const std::string& golden,
                                            std::size_t from, bool strip = false,
                                            std::chrono::milliseconds timeout = 10s) {
        std::optional<std::size_t> found;
        wait_until(
            [&] {
                const auto all = pictures(context, strip);
                for (std::size_t i = from; i < all.size(); ++i) {
                    if (all[i] && matches_golden(all[i]->surface(), golden)) {
                        found = i;
                        return true;
                    }
                }
                return false;
            },
            timeout);
        if (!found) {
            const auto all = pictures(context, strip);
            if (all.size() > from && all.back())
                expect_matches_golden(all.back()->surface(), golden);
            else
                ADD_FAILURE() << "no picture of " << context << " after " << from;
        }
        return found;
    }

    // Whether the host was sent `event` for `context`.
    bool sent(std::string_view event, std::string_view context) const {
        for (const auto& text : host.frames()) {
            const auto v = json::parse(text);
            const auto* c = v.as_object().if_contains("context");
            if (c && *c == json::string(context) && v.at("event") == json::string(event))
                return true;
        }
        return false;
    }

    // Whether any picture of `context` after the first `from` matches `golden`.
    bool any_picture(std::string_view context, const std::string& golden, std::size_t from,
                     bool strip = false) const {
        const auto all = pictures(context, strip);
        for (std::size_t i = from; i < all.size(); ++i) {
            if (all[i] && matches_golden(all[i]->surface(), golden)) return true;
        }
        return false;
    }
};

TEST_F(WebAppAway, KeysAreMarkedUntilAWebAppConnectsAndAgainOnceTheGraceAfterItLeftHasPassed) {
    start(stored());
    host.send(host_event::will_appear(vault, "V"));
    host.send(host_event::will_appear(farming, "F"));
    host.send(host_event::dial_event("willAppear", vault, "D"));
    auto at = wait_picture("V", "vault_default_away", 0);
    ASSERT_TRUE(at);
    auto strip_at = wait_picture("D", "strip_vault_away", 0, true);
    ASSERT_TRUE(strip_at);
    // Farming mode shows its state's picture, marked.
    ASSERT_TRUE(wait_until([&] { return sent("setState", "F"); }));
    ASSERT_TRUE(wait_until([&] { return !pictures("F").empty(); }));
    ASSERT_TRUE(pictures("F").back());

    auto web = connect("/web");
    at = wait_picture("V", "vault_default", *at + 1);
    ASSERT_TRUE(at);
    strip_at = wait_picture("D", "strip_vault", *strip_at + 1, true);
    ASSERT_TRUE(strip_at);
    // Live, farming mode shows the state's own image again.
    EXPECT_TRUE(wait_until([&] {
        const auto f = pictures("F");
        return !f.empty() && !f.back();
    }));

    // A reload: the web app leaves and comes back within the grace; the keys never turn away.
    web->close();
    const auto reload = std::chrono::steady_clock::now();
    web = connect("/web");
    sync({web.get()});
    std::this_thread::sleep_until(reload + 4s);
    EXPECT_FALSE(any_picture("V", "vault_default_away", *at + 1));

    // Gone for good: marked again, no sooner than the grace after it left.
    web->close();
    const auto left = std::chrono::steady_clock::now();
    const auto away = wait_picture("V", "vault_default_away", *at + 1);
    ASSERT_TRUE(away);
    EXPECT_GE(std::chrono::steady_clock::now() - left, 2500ms);
    EXPECT_TRUE(wait_picture("D", "strip_vault_away", *strip_at + 1, true));

    // Back from sleep, every visible key is drawn again.
    const std::size_t before = pictures("V").size();
    host.send(json::object{{"event", "systemDidWakeUp"}});
    EXPECT_TRUE(wait_picture("V", "vault_default_away", before));
    EXPECT_EQ(plugin->err(), "");
}

TEST_F(WebAppAway, PressesAlertAndSendNothingUntilAWebAppCanReceiveThem) {
    start();
    press(refresh, "R");
    key_down(search, "S", json::object{{"search", "is:weapon"}});
    key_down(power, "P");
    for (const char* key : {"R", "S", "P"}) {
        EXPECT_TRUE(wait_until([&] { return sent("showAlert", key); })) << key;
    }

    // Nothing of those presses was kept for a web app that connects later.
    auto web = connect("/web");
    EXPECT_EQ(sync({web.get()}), std::vector<std::string>{});
    press(refresh, "R");
    EXPECT_TRUE(wait_until([&] { return sent("showOk", "R"); }));
    EXPECT_EQ(web->next_frame(), R"({"action": "refresh"})");
    key_down(power, "P");
    EXPECT_TRUE(wait_until([&] { return sent("showOk", "P"); }));
    EXPECT_EQ(web->next_frame(), R"({"action": "maxPower"})");
}

}  // namespace
}  // namespace plugin::test
