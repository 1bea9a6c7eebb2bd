#include "actions/pull_item.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value_to.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "async/key_draws.hpp"
#include "async/report_failure.hpp"
#include "imaging/item_tile.hpp"
#include "net/fetch_image.hpp"
#include "net/icon_url.hpp"
#include "shared/plugin_state.hpp"
#include "vorn/request.hpp"

namespace plugin::actions {
namespace asio = boost::asio;
namespace json = boost::json;
using namespace boost::asio::experimental::awaitable_operators;
using Ticket = async::KeyDraws::Ticket;

namespace {

std::optional<shared::PullItemSettings> read_settings(const json::value& value) {
    auto settings = json::try_value_to<shared::PullItemSettings>(value);
    if (!settings) return std::nullopt;
    return std::move(*settings);
}

std::optional<std::string_view> view_of(const std::optional<std::string>& bytes) {
    if (!bytes) return std::nullopt;
    return std::string_view(*bytes);
}

// Queues the key's image unless a newer draw of the key has begun meanwhile.
void send_image(const Ticket& ticket, const host::HostLink& link, const std::string& context,
                const std::optional<std::string>& image) {
    ticket.send_if_newest([&] { link.set_image(context, image); });
}

// Draws a pull-item key: the item's tile (icon, overlay and element fetched at once), grey when
// the item is not at hand (neither in the inventory nor in `equipped`) and grey mode is on (the
// default). Settings without "item" or "icon", or whose icon cannot be fetched, clear the image.
// Ends with at most one set_image: none when a newer draw of the key began meanwhile.
boost::asio::awaitable<void> draw_tile(Ticket ticket, std::string context,
                                       shared::PullItemSettings settings, host::HostLink link,
                                       shared::EquippedItems& equipped) {
    // "grayscale" absent, null or not a boolean keeps the grey mode on.
    const auto grayscale = link.global_member("grayscale");
    const bool grey_mode = !grayscale || !grayscale->is_bool() || grayscale->get_bool();

    if (!settings.item || !settings.icon) {
        send_image(ticket, link, context, std::nullopt);
        co_return;
    }
    auto [icon, overlay, element] = co_await (net::fetch_image(net::icon_url(settings.icon)) &&
                                              net::fetch_image(net::icon_url(settings.overlay)) &&
                                              net::fetch_image(net::icon_url(settings.element)));
    if (!icon) {
        send_image(ticket, link, context, std::nullopt);
        co_return;
    }
    const bool at_hand = settings.inventory.value_or(false) ||
                         co_await shared::is_equipped(equipped, *settings.item);
    const imaging::ItemTile tile{
        .icon = *icon,
        .overlay = view_of(overlay),
        .element = view_of(element),
        .exotic = settings.is_exotic.value_or(false),
        .at_hand = at_hand,
        .grey_mode = grey_mode,
    };
    send_image(ticket, link, context, tile.compose());
}

boost::asio::awaitable<void> draw_from(Ticket ticket, std::string context, json::value settings,
                                       host::HostLink link, shared::EquippedItems& equipped) {
    auto read = read_settings(settings);
    if (!read) {
        send_image(ticket, link, context, std::nullopt);
        co_return;
    }
    co_await draw_tile(std::move(ticket), std::move(context), std::move(*read), std::move(link),
                       equipped);
}

// Redraws `contexts` one after another from their cached settings.
boost::asio::awaitable<void> redraw_keys(std::vector<std::string> contexts, host::HostLink link,
                                         shared::EquippedItems& equipped) {
    for (auto& context : contexts) {
        // The host layer caches a key's settings before it becomes visible; should an entry be
        // missing all the same, the key keeps the image drawn from the settings it appeared with.
        auto settings = link.settings_value(context);
        if (!settings) continue;
        auto ticket = async::key_draws().begin(context);
        co_await draw_from(std::move(ticket), std::move(context), std::move(*settings), link,
                           equipped);
    }
}

}  // namespace

boost::asio::awaitable<void> pull_item(host::HostEvent event, bool equip, host::HostLink link) {
    auto settings = read_settings(event.settings());
    if (!settings || !settings->item) {
        link.show_alert(event.context);
        co_return;
    }
    json::object arguments;
    arguments.reserve(3);
    arguments.emplace("item", *settings->item);
    arguments.emplace("context", event.context);
    arguments.emplace("equip", equip);
    link.send_to_companion(vorn::build_request("pullItem", json::serialize(arguments)));
    link.show_ok(event.context);
}

boost::asio::awaitable<void> PullItemAction::will_appear(host::HostEvent event,
                                                         host::HostLink link) {
    // The contexts lock is held until this returns: the draw, which may wait for the icon host,
    // runs as a task of its own. Its ticket is taken now, so that later events draw over it.
    auto ticket = async::key_draws().begin(event.context);
    const auto executor = co_await asio::this_coro::executor;
    asio::co_spawn(
        executor,
        draw_from(std::move(ticket), event.context, event.settings(), std::move(link), equipped_),
        async::report_failure("pull-item draw"));
}

boost::asio::awaitable<void> PullItemAction::did_receive_settings(host::HostEvent event,
                                                                  host::HostLink link) {
    auto ticket = async::key_draws().begin(event.context);
    co_await draw_from(std::move(ticket), event.context, event.settings(), std::move(link),
                       equipped_);
}

boost::asio::awaitable<void> PullItemAction::did_receive_global_settings(host::HostEvent,
                                                                         host::HostLink link) {
    // The actions answer this event one after another: the redraw, which may wait for the icon
    // host, runs as a task of its own so that the keys of the actions after this one need not.
    auto contexts = co_await link.visible_contexts(action_uuid);
    const auto executor = co_await asio::this_coro::executor;
    asio::co_spawn(executor, redraw_keys(std::move(contexts), std::move(link), equipped_),
                   async::report_failure("pull-item redraw"));
}

boost::asio::awaitable<void> PullItemAction::key_up(host::HostEvent event, host::HostLink link) {
    co_await pull_item(std::move(event), false, std::move(link));
}

boost::asio::awaitable<void> PullItemAction::long_press(host::HostEvent event, float,
                                                        host::HostLink link) {
    co_await pull_item(std::move(event), true, std::move(link));
}

boost::asio::awaitable<void> PullItemAction::send_to_plugin(host::HostEvent event,
                                                            host::HostLink link) {
    const json::object* payload = event.payload.if_object();
    const json::value* action = payload ? payload->if_contains("action") : nullptr;
    const json::string* name = action ? action->if_string() : nullptr;
    if (!name) co_return;

    if (*name == "select") {
        auto pending = co_await pending_.lock();
        (*pending)["item"] = event.context;
        link.send_to_companion(vorn::build_request("selection", R"({"selection":"item"})"));
    } else if (*name == "show") {
        // The id goes into the search text as JSON text: a number as written, a text with its
        // quotes. Other kinds of value name no item.
        const json::value* id = payload->if_contains("id");
        if (!id || !(id->is_string() || id->is_number())) co_return;
        json::object arguments;
        arguments.reserve(3);
        arguments.emplace("search", "id:" + json::serialize(*id));
        arguments.emplace("page", nullptr);
        arguments.emplace("pullItems", nullptr);
        link.send_to_companion(vorn::build_request("search", json::serialize(arguments)));
    }
}

}  // namespace plugin::actions
