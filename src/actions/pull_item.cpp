#include "actions/pull_item.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value_to.hpp>
#include <optional>
#include <string>
#include <utility>

#include "shared/global_settings.hpp"
#include "shared/plugin_state.hpp"
#include "util/fetch_image.hpp"
#include "util/icon_url.hpp"
#include "util/item_tile.hpp"
#include "vorn/request.hpp"

namespace plugin::actions {
namespace json = boost::json;
using namespace boost::asio::experimental::awaitable_operators;

namespace {

std::optional<shared::PullItemSettings> read_settings(const json::value& value) {
    auto settings = json::try_value_to<shared::PullItemSettings>(value);
    if (!settings) return std::nullopt;
    return std::move(*settings);
}

boost::asio::awaitable<void> draw_from(const std::string& context, const json::value& settings,
                                       const host::HostLink& link) {
    auto read = read_settings(settings);
    if (!read) {
        link.set_image(context, std::nullopt);
        co_return;
    }
    co_await draw_item_key(context, std::move(*read), link);
}

std::optional<std::string_view> view_of(const std::optional<std::string>& bytes) {
    if (!bytes) return std::nullopt;
    return std::string_view(*bytes);
}

}  // namespace

boost::asio::awaitable<void> draw_item_key(std::string context, shared::PullItemSettings settings,
                                           host::HostLink link) {
    auto global = link.global_settings<shared::GlobalSettings>();
    const bool grey_mode = !global || global->grayscale.value_or(true);

    if (!settings.item || !settings.icon) {
        link.set_image(context, std::nullopt);
        co_return;
    }
    auto [icon, overlay, element] = co_await (util::fetch_image(util::icon_url(settings.icon)) &&
                                              util::fetch_image(util::icon_url(settings.overlay)) &&
                                              util::fetch_image(util::icon_url(settings.element)));
    if (!icon) {
        link.set_image(context, std::nullopt);
        co_return;
    }
    const bool at_hand =
        settings.inventory.value_or(false) || co_await shared::is_equipped(*settings.item);
    const util::ItemTile tile{
        .icon = *icon,
        .overlay = view_of(overlay),
        .element = view_of(element),
        .exotic = settings.is_exotic.value_or(false),
        .at_hand = at_hand,
        .grey_mode = grey_mode,
    };
    link.set_image(context, tile.compose());
}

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
    co_await draw_from(event.context, event.settings(), link);
}

boost::asio::awaitable<void> PullItemAction::did_receive_settings(host::HostEvent event,
                                                                  host::HostLink link) {
    co_await draw_from(event.context, event.settings(), link);
}

boost::asio::awaitable<void> PullItemAction::did_receive_global_settings(host::HostEvent,
                                                                         host::HostLink link) {
    for (const auto& context : co_await link.visible_contexts(action_uuid)) {
        // The host layer caches a key's settings before it becomes visible; should an entry be
        // missing all the same, the key keeps the image drawn from the settings it appeared with.
        auto settings = link.settings_value(context);
        if (!settings) continue;
        co_await draw_from(context, *settings, link);
    }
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
        auto pending = co_await shared::pending_selections().lock();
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
