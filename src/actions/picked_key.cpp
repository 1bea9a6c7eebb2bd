/*
 * Gives keys that act on a picked thing their shared behaviour: releases and holds both end in the
 * kind's act, told apart by a flag, and a page's "select" notes the key as waiting and asks the
 * web app for a pick.
 */
#include "actions/picked_key.hpp"

#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include "faces/strip_icon.hpp"
#include "text/text_line.hpp"
#include "text/utf8_prefix.hpp"
#include "vorn/request.hpp"

namespace plugin::actions {
namespace json = boost::json;

std::optional<std::string_view> page_action(const json::value& payload) {
    const json::object* object = payload.if_object();
    const json::value* action = object ? object->if_contains("action") : nullptr;
    const json::string* name = action ? action->if_string() : nullptr;
    if (!name) return std::nullopt;
    return std::string_view(*name);
}

StripFace picked_strip(faces::DrawCaches& caches, std::optional<std::string> tile,
                       const std::string& fallback, std::string name) {
    // The kind's own picture shows no data of the web app: never marked.
    if (!tile) tile = faces::strip_icon(caches, fallback, false);
    StripFace strip;
    // Without a tile or a fallback picture the strip has no "icon" member, but the name is still
    // sent.
    if (tile) strip.items.emplace("icon", std::move(*tile));
    // A name from the web app is cut to what a key shows, so a huge one is not sent again and
    // again.
    strip.items.emplace("name", text::utf8_prefix(name, text::max_text_chars));
    return strip;
}

boost::asio::awaitable<void> PickedKey::key_up(host::HostEvent event, host::HostLink link) {
    co_await act(std::move(event), false, std::move(link));
}

boost::asio::awaitable<void> PickedKey::long_press(host::HostEvent event, float,
                                                   host::HostLink link) {
    co_await act(std::move(event), true, std::move(link));
}

boost::asio::awaitable<void> PickedKey::send_to_plugin(host::HostEvent event, host::HostLink link) {
    // A message without a readable action compares unequal to "select" too, so it also goes to
    // page_message.
    if (page_action(event.payload) != "select") {
        co_await page_message(std::move(event), std::move(link));
        co_return;
    }
    // The lock is held to the end of the coroutine, so the key is recorded before the request
    // leaves. There is one entry per kind: the latest key to ask wins.
    auto pending = co_await pending_.lock();
    (*pending)[pick_] = event.context;
    const json::object arguments{{"selection", pick_}};
    web_app_.send(vorn::build_request("selection", json::serialize(arguments)));
}

boost::asio::awaitable<void> PickedKey::page_message(host::HostEvent, host::HostLink) {
    // Makes this a coroutine; the body has no other co_ keyword.
    co_return;
}

}  // namespace plugin::actions
