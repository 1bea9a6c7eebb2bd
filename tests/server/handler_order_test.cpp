// The message handlers on a single-threaded io_context with a real HostLink, so a test can
// stop a handler at a lock, change what it is about to read, and let it go on.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "async/clock.hpp"
#include "host/dispatch_link.hpp"
#include "host/host_link.hpp"
#include "server/message_handling.hpp"
#include "shared/plugin_state.hpp"
#include "support/json_printers.hpp"
#include "support/link_rig.hpp"
#include "vorn/messages.hpp"

namespace plugin::test {
namespace {

namespace asio = boost::asio;
namespace json = boost::json;

class HandlerOrder : public ::testing::Test {
protected:
    HandlerOrder() { host::DispatchLink(link_).global().merge({}); }

    // Spawns `task`; rethrows its failure.
    template <class Task>
    void spawn(Task task) {
        // What the completion handler throws leaves through poll(), so a failing task surfaces in
        // the drive() call that ran it, not in spawn().
        asio::co_spawn(io_, std::move(task), [](std::exception_ptr e) {
            if (e) std::rethrow_exception(e);
        });
    }

    // Runs what is ready (the io_context stops whenever it runs out of work).
    void drive() {
        io_.restart();
        io_.poll();
    }

    // The host commands queued so far, oldest first.
    std::vector<std::string> commands() { return rig_.sent(); }

    static vorn::FromVornMessage decoded(std::string_view text) {
        auto message = vorn::decode_message(text);
        EXPECT_TRUE(message) << text;
        // Text that does not decode records a failure and yields an EmptyMessage; a std::get for
        // another message type then throws instead of reading a wrong one.
        return message.value_or(vorn::EmptyMessage{});
    }

    asio::io_context io_;
    LinkRig rig_{io_.get_executor(), std::make_shared<async::SteadyClock>(), "UUID"};
    const host::HostLink& link_ = rig_.link;
    shared::PluginState& state_ = rig_.state;
};

TEST_F(HandlerOrder, AnItemUpdateReadsTheKeysSettingsOnlyOnceItHoldsTheEquippedLock) {
    host::DispatchLink(link_).settings().store("KEY1",
                                               json::parse(R"({"item":"old","label":"Old pick"})"));
    std::optional<shared::EquippedItems::Access> held;
    spawn([&]() -> asio::awaitable<void> { held.emplace(co_await state_.equipped_items.lock()); });
    drive();
    ASSERT_TRUE(held);

    spawn(server::handle_item_update(
        std::get<vorn::ItemUpdate>(
            decoded(R"({"action":"vorn:item-update","data":{"context":"KEY1","equipped":true,)"
                    R"("element":"/e.png"}})")),
        link_, state_));
    drive();
    EXPECT_EQ(commands(), std::vector<std::string>{}) << "wrote without the lock";

    // A pick lands in the key's settings while the update waits: the update must build on it.
    host::DispatchLink(link_).settings().store("KEY1",
                                               json::parse(R"({"item":"new","label":"New pick"})"));
    held.reset();
    drive();
    EXPECT_EQ(commands(), (std::vector<std::string>{
                              R"({"event":"setSettings","context":"KEY1","payload":{"item":"new",)"
                              R"("label":"New pick","subtitle":null,"icon":null,"overlay":null,)"
                              R"("element":"/e.png","inventory":null,"isExotic":null}})",
                              R"({"event":"getSettings","context":"KEY1"})"}));
    std::optional<bool> equipped;
    spawn([&]() -> asio::awaitable<void> {
        equipped = co_await shared::is_equipped(state_.equipped_items, "new");
    });
    drive();
    EXPECT_EQ(equipped, true);
}

TEST_F(HandlerOrder, AnUpdateNeverWritesThePairingMembers) {
    host::DispatchLink(link_).global().merge(
        json::object{{"tokens", {{"a", "TA"}}}, {"missing", {"u"}}});
    spawn(server::handle_message(
        decoded(R"({"action":"vorn:update","data":{"vault":{"vault":1},"tokens":{},)"
                R"("missing":["evil"],"equippedItems":["7"],"farmingMode":true}})"),
        server::ConnectionContext{"web", 0, link_, rig_.web_app, nullptr, &state_}));
    drive();
    auto written = commands();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(json::parse(written[0]), (json::object{{"event", "setGlobalSettings"},
                                                     {"context", "UUID"},
                                                     {"payload",
                                                      {{"tokens", {{"a", "TA"}}},
                                                       {"missing", {"u"}},
                                                       {"vault", {{"vault", 1}}},
                                                       {"equippedItems", {"7"}},
                                                       {"farmingMode", true}}}}));
    // The members stored keep the order in which they came.
    EXPECT_EQ(json::serialize(link_.global().object()),
              R"({"tokens":{"a":"TA"},"missing":["u"],"vault":{"vault":1},)"
              R"("equippedItems":["7"],"farmingMode":true})");
}

}  // namespace
}  // namespace plugin::test
