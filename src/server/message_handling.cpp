#include "server/message_handling.hpp"

#include <set>
#include <variant>

#include "server/pairing.hpp"
#include "shared/pull_item_settings.hpp"

namespace plugin::server {
namespace json = boost::json;

namespace {

// The texts of a JSON array of texts; nothing when it is anything else.
std::optional<std::set<std::string>> text_set(const json::value& value) {
    const json::array* array = value.if_array();
    if (!array) return std::nullopt;
    std::set<std::string> texts;
    for (const json::value& element : *array) {
        const json::string* text = element.if_string();
        if (!text) return std::nullopt;
        texts.emplace(*text);
    }
    return texts;
}

// The members of an update that go into the global settings: all but the pairing members,
// which only pairing writes, under the pairing lock. Kept in the order they came.
json::object stored_members(json::object data) {
    json::object kept;
    kept.reserve(data.size());
    for (auto& member : data) {
        if (member.key() == "tokens" || member.key() == "missing") continue;
        kept.emplace(member.key(), std::move(member.value()));
    }
    return kept;
}

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

boost::asio::awaitable<void> handle_update(vorn::UpdateMessage message, host::HostLink link,
                                           host::WebAppLink web_app, shared::PluginState& state) {
    if (const json::value* list = message.data.if_contains("equippedItems")) {
        if (auto ids = text_set(*list)) {
            auto items = co_await state.equipped_items.lock();
            *items = std::move(*ids);
        }
    }
    co_await link.set_global_settings(stored_members(std::move(message.data)));
    co_await web_app.updated();
}

boost::asio::awaitable<void> handle_item_update(vorn::ItemUpdate message, host::HostLink link,
                                                shared::PluginState& state) {
    const vorn::ItemUpdateData& update = message.data;
    // The settings are read once the lock is held and written back before anything can wait:
    // read before the lock, a pick stored meanwhile would be overwritten with the older item.
    auto items = co_await state.equipped_items.lock();
    auto settings = link.settings().read<shared::PullItemSettings>(update.context);
    if (!settings || !settings->item) co_return;
    settings->element = update.element;
    if (update.equipped) {
        items->insert(*settings->item);
    } else {
        items->erase(*settings->item);
    }
    link.set_settings(update.context, shared::to_json(*settings));
}

boost::asio::awaitable<void> handle_selection(vorn::SelectionMessageData message,
                                              host::HostLink link, shared::PluginState& state) {
    const bool is_item = std::holds_alternative<vorn::SelectionItemData>(message.data);
    const std::string_view kind = is_item ? "item" : "loadout";

    auto pending = co_await state.pending_selections.lock();
    const auto waiting = pending->find(kind);
    if (waiting == pending->end()) co_return;
    const json::object record =
        is_item ? vorn::to_json(std::get<vorn::SelectionItemData>(message.data).selection)
                : vorn::to_json(std::get<vorn::SelectionLoadoutData>(message.data).selection);
    link.set_settings(waiting->second, record);
}

boost::asio::awaitable<void> handle_message(vorn::FromVornMessage message, ConnectionContext ctx) {
    // Not a coroutine itself: it hands over the awaitable of the matching handler, whose frame
    // owns copies of everything it uses. Every kind needs a handler of its own here, or this
    // does not compile.
    shared::PluginState& state = *ctx.state;
    return std::visit(
        Overloaded{
            [&](vorn::UpdateMessage& update) {
                return handle_update(std::move(update), ctx.link, ctx.web_app, state);
            },
            [&](vorn::ItemUpdate& item_update) {
                return handle_item_update(std::move(item_update), ctx.link, state);
            },
            [&](vorn::SelectionMessageData& selection) {
                return handle_selection(std::move(selection), ctx.link, state);
            },
            [&](vorn::AuthorizationMessage& confirm) {
                return confirm_pairing(std::move(ctx), std::move(confirm.data.token));
            },
            [&](vorn::EmptyMessage&) { return reset_pairing(ctx.client_id, ctx.link, state); },
        },
        message);
}

}  // namespace plugin::server
