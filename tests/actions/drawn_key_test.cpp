// The one way keys are drawn, driven through the dispatcher: a kind of key whose fetch waits on a
// manual clock shows how draws fold, stop when replaced and never send an older image last; the
// vault key shows it for a kind of the plugin.
#include "actions/drawn_key.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "actions/key_caches.hpp"
#include "actions/kinds.hpp"
#include "actions/vault.hpp"
#include "host/action_registry.hpp"
#include "host/dispatch.hpp"
#include "host/dispatch_link.hpp"
#include "support/dispatch_rig.hpp"
#include "support/fail_on_exception.hpp"
#include "support/link_rig.hpp"
#include "support/manual_clock.hpp"

namespace asio = boost::asio;
namespace json = boost::json;
using namespace plugin;
using namespace std::chrono_literals;
using plugin::test::rethrow;

namespace {

// A kind whose draws fetch from the network for 100 ms on the manual clock (but those of keys
// whose settings hold "at hand") and show "<settings n>/<global g>"; it counts the steps each
// key's draws took.
class Counted final : public actions::DrawnKey {
public:
    Counted(std::shared_ptr<test::ManualClock> clock, actions::KeyCaches& caches)
        : DrawnKey(
              host::KindFacts{.uuid = "counted",
                              .draws = {.appear = true, .settings = true, .global_settings = true}},
              caches, [this](const actions::DrawInput& in) { return begin(in); }),
          clock_(std::move(clock)) {}

    struct Steps {
        int read = 0, fetched = 0, composed = 0;
    };
    mutable std::map<std::string, Steps> steps;  // the test's one thread only

private:
    std::unique_ptr<actions::KeyDraw> begin(const actions::DrawInput& in) const {
        const auto& [context, settings, host, caches, away] = in;
        ++steps[context].read;
        const auto g = host.global().member("g");
        std::string face =
            json::serialize(settings.at("n")) + "/" + (g ? json::serialize(*g) : std::string("-"));

        struct Draw final : actions::KeyDraw {
            const Counted& kind;
            std::string context, face;
            bool at_hand;
            Draw(const Counted& k, std::string c, std::string f, bool h)
                : kind(k), context(std::move(c)), face(std::move(f)), at_hand(h) {}
            asio::awaitable<bool> fetch(actions::Fetch from) override {
                if (at_hand) co_return true;
                if (from == actions::Fetch::at_hand) co_return false;
                ++kind.steps[context].fetched;
                co_await kind.clock_->sleep_until(kind.clock_->now() + 100ms);
                co_return true;
            }
            std::optional<actions::KeyFace> compose() override {
                ++kind.steps[context].composed;
                return actions::KeyFace{.image = "data:" + face};
            }
        };
        const bool at_hand = settings.as_object().contains("at hand");
        return std::make_unique<Draw>(*this, context, std::move(face), at_hand);
    }

    std::shared_ptr<test::ManualClock> clock_;
};

class DrawnKeys : public ::testing::Test, protected test::DispatchRig {
protected:
    DrawnKeys() { registry.register_action(kind); }

    // The event of `frame` arrives (stamped as the reader does) and its task runs as far as it
    // can.
    void dispatch(const json::value& frame) { DispatchRig::dispatch(json::serialize(frame)); }
    host::HostEvent arrive(const json::value& frame) {
        return DispatchRig::arrive(json::serialize(frame));
    }
    // Takes the queued commands: the images sent, by key, in order.
    std::map<std::string, std::vector<std::string>> images() {
        std::map<std::string, std::vector<std::string>> out;
        for (const auto& frame : rig.sent()) {
            const auto command = json::parse(frame);
            out[std::string(command.at("context").as_string())].emplace_back(
                command.at("payload").at("image").as_string());
        }
        return out;
    }
    static json::value key(const char* event, const char* context, int n, bool at_hand = false) {
        json::object settings{{"n", n}};
        if (at_hand) settings["at hand"] = true;
        return {{"event", event},
                {"action", "counted"},
                {"context", context},
                {"payload", {{"settings", std::move(settings)}}}};
    }
    static json::value global(int g) {
        return {{"event", "didReceiveGlobalSettings"}, {"payload", {{"settings", {{"g", g}}}}}};
    }

    actions::KeyCaches caches{"https://icons.invalid", "unused-cache", *clock};
    std::shared_ptr<Counted> kind = std::make_shared<Counted>(clock, caches);
};

TEST_F(DrawnKeys, EchoesWhileAKindDrawsGiveEachKeyAtMostOneMoreDraw) {
    dispatch(global(0));
    for (const char* context : {"A", "B", "C"}) dispatch(key("willAppear", context, 1));
    // A's draw waits for its fetch; the appear handlers have returned all the same.
    std::vector<std::string> visible;
    asio::co_spawn(
        io, [&]() -> asio::awaitable<void> { visible = co_await link.keys().contexts("counted"); },
        rethrow);
    run();
    EXPECT_EQ(visible, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(clock->sleepers(), 3u) << "the keys fetch side by side";

    for (int g = 1; g <= 5; ++g) dispatch(global(g));
    for (int i = 0; i < 10; ++i) advance(100ms);
    EXPECT_EQ(clock->sleepers(), 0u);

    // The first draws were replaced while they fetched: they stopped before composing, and each
    // key was drawn once more, from the newest data.
    for (const char* context : {"A", "B", "C"}) {
        SCOPED_TRACE(context);
        EXPECT_EQ(kind->steps[context].read, 2);
        EXPECT_EQ(kind->steps[context].fetched, 2);
        EXPECT_EQ(kind->steps[context].composed, 1);
    }
    EXPECT_EQ(images(), (std::map<std::string, std::vector<std::string>>{
                            {"A", {"data:1/5"}}, {"B", {"data:1/5"}}, {"C", {"data:1/5"}}}));
}

TEST_F(DrawnKeys, AKeyWaitingForTheNetworkHoldsUpNoOtherKeyOfItsKind) {
    dispatch(global(0));
    dispatch(key("willAppear", "SLOW", 1));
    dispatch(key("willAppear", "A", 1, true));
    dispatch(key("willAppear", "B", 1, true));
    EXPECT_EQ(images(), (std::map<std::string, std::vector<std::string>>{{"A", {"data:1/0"}},
                                                                         {"B", {"data:1/0"}}}));
    dispatch(global(1));
    EXPECT_EQ(images(), (std::map<std::string, std::vector<std::string>>{{"A", {"data:1/1"}},
                                                                         {"B", {"data:1/1"}}}));
    advance(100ms);
    advance(100ms);
    EXPECT_EQ(images(), (std::map<std::string, std::vector<std::string>>{{"SLOW", {"data:1/1"}}}));
    EXPECT_EQ(kind->steps["SLOW"].composed, 1);
}

TEST_F(DrawnKeys, AnEventWhoseDataTheKeyWasDrawnFromAsksForNoMoreDraws) {
    // Settings that arrived before the newest but whose task runs after the key was drawn from
    // the newest change nothing: the key is not drawn again. An echo always is.
    dispatch(global(0));
    dispatch(key("willAppear", "K", 1, true));
    host::HostEvent older = arrive(key("didReceiveSettings", "K", 2, true));
    host::HostEvent newer = arrive(key("didReceiveSettings", "K", 3, true));
    start(std::move(newer));
    start(std::move(older));
    EXPECT_EQ(kind->steps["K"].read, 2);
    // (The unsent first image gave its place to the newer one.)
    EXPECT_EQ(images(), (std::map<std::string, std::vector<std::string>>{{"K", {"data:3/0"}}}));
    dispatch({{"event", "didReceiveGlobalSettings"}, {"payload", {{"settings", json::object{}}}}});
    EXPECT_EQ(images(), (std::map<std::string, std::vector<std::string>>{{"K", {"data:3/0"}}}));
}

TEST_F(DrawnKeys, TheNewestSettingsAreDrawnAndNoOlderImageComesAfterThem) {
    dispatch(global(0));
    dispatch(key("willAppear", "K", 1));
    dispatch(key("didReceiveSettings", "K", 2));  // while the first draw fetches
    advance(100ms);
    EXPECT_EQ(kind->steps["K"].composed, 0) << "the replaced draw composed";
    EXPECT_TRUE(images().empty());
    // Settings whose event arrived before the newest but whose task runs later are not drawn.
    host::HostEvent older = arrive(key("didReceiveSettings", "K", 3));
    host::HostEvent newer = arrive(key("didReceiveSettings", "K", 4));
    start(std::move(newer));
    start(std::move(older));
    for (int i = 0; i < 4; ++i) advance(100ms);
    EXPECT_EQ(images(), (std::map<std::string, std::vector<std::string>>{{"K", {"data:4/0"}}}));
}

TEST_F(DrawnKeys, AKeyThatDisappearsIsNotDrawnAndItsDrawInProgressSendsNothing) {
    dispatch(global(0));
    dispatch(key("willAppear", "A", 1));
    dispatch(key("willAppear", "B", 1));
    dispatch(key("willDisappear", "A", 1));
    dispatch(key("willDisappear", "B", 1));
    for (int i = 0; i < 3; ++i) advance(100ms);
    EXPECT_EQ(kind->steps["A"].composed, 0);
    EXPECT_EQ(kind->steps["B"].composed, 0);
    EXPECT_EQ(kind->steps["B"].read, 1);
    EXPECT_TRUE(images().empty());
    dispatch(key("willAppear", "B", 2));
    advance(100ms);
    EXPECT_EQ(images(), (std::map<std::string, std::vector<std::string>>{{"B", {"data:2/0"}}}));
}

// Two settings events of a vault key whose tasks run in the other order than they arrived: the
// key shows the newer settings.
TEST(DrawnVaultKey, AnOlderSettingsEventHandledLastDoesNotDrawOverTheNewer) {
    struct InFolder {
        std::filesystem::path before = std::filesystem::current_path();
        InFolder() { std::filesystem::current_path(VORN_PLUGIN_SOURCE_DIR); }
        ~InFolder() { std::filesystem::current_path(before); }
    } in_folder;
    asio::io_context io;
    const test::LinkRig rig(io.get_executor(), std::make_shared<test::ManualClock>(), "PLUGIN");
    const host::HostLink& link = rig.link;
    host::ActionRegistry registry;
    test::ManualClock clock;
    actions::KeyCaches caches("https://icons.invalid", "unused-cache", clock);
    registry.register_action(std::make_shared<actions::DrawnKey>(actions::kinds::vault, caches,
                                                                 actions::begin_vault_draw));
    auto event = [&](const char* kind, const char* item) {
        auto e = host::decode_event(
            json::serialize(json::value{{"event", kind},
                                        {"action", actions::kinds::vault.uuid},
                                        {"context", "K"},
                                        {"payload", {{"settings", {{"item", item}}}}}}));
        host::DispatchLink(link).stamp_arrival(*e);
        return std::move(*e);
    };
    auto handle = [&](host::HostEvent e) {
        asio::co_spawn(io, host::handle_event(std::move(e), link, rig.web_app, registry), rethrow);
        io.restart();
        io.run();
    };
    auto last_frame = [&] {
        std::optional<std::string> last;
        while (auto frame = rig.commands->try_pop()) last = std::move(frame);
        return last;
    };
    host::DispatchLink(link).global().merge(
        json::object{{"vault", {{"vault", 1}, {"glimmer", 2}, {"shards", 3}, {"brightDust", 4}}}});
    handle(event("willAppear", "vault"));
    auto older = event("didReceiveSettings", "glimmer");
    auto newer = event("didReceiveSettings", "shards");
    handle(std::move(newer));
    const auto shards = last_frame();
    ASSERT_TRUE(shards);
    handle(std::move(older));
    EXPECT_TRUE(last_frame().value_or(*shards) == *shards) << "the glimmer image came last";
}

}  // namespace
