#include "actions/drawn_key.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/this_coro.hpp>

#include "async/report_failure.hpp"

namespace plugin::actions {
namespace asio = boost::asio;

std::unique_ptr<KeyDraw> draw_face(KeyFace face) {
    return draw_with([face = std::move(face)] { return std::optional<KeyFace>(face); });
}

std::optional<KeyFace> image_face(std::optional<std::string> image) {
    if (!image) return std::nullopt;
    return KeyFace{.image = std::move(image)};
}

asio::awaitable<void> DrawnKey::will_appear(host::HostEvent event, host::HostLink host) {
    co_await request(event.context, host);
}

asio::awaitable<void> DrawnKey::will_disappear(host::HostEvent event, host::HostLink) {
    draws_.forget(event.context);
    co_return;
}

asio::awaitable<void> DrawnKey::did_receive_settings(host::HostEvent event, host::HostLink host) {
    if (events_.settings) co_await request(event.context, host);
}

asio::awaitable<void> DrawnKey::did_receive_global_settings(host::HostEvent, host::HostLink host) {
    if (!events_.global_settings) co_return;
    for (const auto& context : co_await host.visible_contexts(uuid())) {
        co_await request(context, host);
    }
}

asio::awaitable<void> DrawnKey::request(const std::string& context, const host::HostLink& host) {
    auto ticket = draws_.request(context);
    if (!ticket) co_return;
    asio::co_spawn(co_await asio::this_coro::executor, draw_key(std::move(*ticket), host),
                   async::report_failure(task_));
}

asio::awaitable<void> DrawnKey::draw_key(async::KeyDraws::Ticket first, host::HostLink host) {
    std::optional<async::KeyDraws::Ticket> ticket(std::move(first));
    while (ticket) {
        co_await draw(*ticket, host);
        auto next = draws_.again(*ticket);
        ticket.reset();
        if (next) ticket.emplace(std::move(*next));
    }
}

asio::awaitable<void> DrawnKey::draw(const async::KeyDraws::Ticket& ticket,
                                     const host::HostLink& host) {
    const std::string& context = ticket.context();
    const auto settings = host.settings_value(context);
    if (!settings && !events_.uncached_keys) co_return;
    const auto draw = begin_draw(context, settings ? *settings : boost::json::value(), host);
    if (!draw || !ticket.current()) co_return;
    co_await draw->fetch();
    if (!ticket.current()) co_return;
    const auto face = draw->compose();
    if (!face) co_return;
    ticket.send_if_current([&] {
        if (face->image) host.set_image(context, *face->image);
        if (face->title) host.set_title(context, *face->title);
        if (face->state) host.set_state(context, *face->state);
    });
}

}  // namespace plugin::actions
