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

StripFace figure_strip(std::optional<std::string> icon, std::string value, std::string detail) {
    StripFace strip;
    if (icon) strip.items.emplace("icon", std::move(*icon));
    strip.items.emplace("value", std::move(value));
    strip.items.emplace("detail", std::move(detail));
    return strip;
}

KeyFace strip_face(StripFace strip) {
    return KeyFace{.strip = std::move(strip)};
}

DrawnKey::DrawnKey(const host::KindFacts& facts, KeyCaches& caches, BeginDraw begin, TurnDial turn)
    : KeyAction(facts),
      task_(std::string(uuid().substr(uuid().rfind('.') + 1)) + " draw"),
      caches_(caches),
      begin_(std::move(begin)),
      turn_(std::move(turn)) {}

asio::awaitable<void> DrawnKey::will_appear(host::HostEvent event, host::HostLink host) {
    // In a task of its own: the appear handler holds the contexts lock.
    if (facts().draws.appear && request(event.context, host)) {
        const auto executor = co_await asio::this_coro::executor;
        asio::co_spawn(executor, drawer(host), async::report_failure(task_.c_str()));
    }
}

asio::awaitable<void> DrawnKey::will_disappear(host::HostEvent event, host::HostLink) {
    draws_.forget(event.context);
    co_return;
}

asio::awaitable<void> DrawnKey::did_receive_settings(host::HostEvent event, host::HostLink host) {
    if (facts().draws.settings && request(event.context, host)) co_await drawer(host);
}

asio::awaitable<void> DrawnKey::did_receive_global_settings(host::HostEvent, host::HostLink host) {
    if (facts().draws.global_settings) co_await redraw_keys(std::move(host));
}

asio::awaitable<void> DrawnKey::redraw_keys(host::HostLink host) {
    bool start = false;
    for (const auto& context : co_await host.keys().contexts(uuid())) {
        if (request(context, host)) start = true;
    }
    if (start) co_await drawer(host);
}

asio::awaitable<void> DrawnKey::dial_rotate(host::HostEvent event, host::HostLink host) {
    if (!turn_ || event.ticks == 0) co_return;
    {
        // The cached settings hold every turn written before this one; the event's own settings
        // may be older than those.
        std::lock_guard lock(turns_);
        const auto settings = host.settings().value(event.context);
        const auto turned = turn_(settings ? *settings : boost::json::value(), event.ticks);
        if (!turned) co_return;
        host.set_settings(event.context, *turned);
    }
    if (request(event.context, host)) co_await drawer(host);
}

bool DrawnKey::request(const std::string& context, const host::HostLink& host) {
    // The caches hold what this request is about: a draw that read the data after this version
    // shows it.
    return draws_.request(context, host.data_version());
}

asio::awaitable<void> DrawnKey::drawer(host::HostLink host) {
    // The version is read before the job is taken and its data read, so a draw shows that
    // version's data or newer.
    while (auto job = draws_.next(host.data_version())) {
        // A draw that fails ends alone: the drawer goes on with the other keys.
        try {
            if (job->parked) {
                finish(job->ticket, static_cast<KeyDraw&>(*job->parked), host);
            } else {
                co_await draw(std::move(job->ticket), host);
            }
        } catch (...) {
            async::report_failure(task_.c_str())(std::current_exception());
        }
    }
}

asio::awaitable<void> DrawnKey::draw(async::KeyDraws::Ticket ticket, const host::HostLink& host) {
    const std::string& context = ticket.context();
    const auto settings = host.settings().value(context);
    if (!settings && !facts().draws.uncached_keys) co_return;
    const boost::json::value none;
    const bool away = facts().uses_web_app && !host.web_app_live();
    auto draw = begin_(DrawInput{context, settings ? *settings : none, host, caches_, away});
    if (!draw || !ticket.current()) co_return;
    if (!co_await draw->fetch(Fetch::at_hand)) {
        const auto executor = co_await asio::this_coro::executor;
        asio::co_spawn(executor, fetch_parked(std::move(ticket), std::move(draw), host),
                       async::report_failure(task_.c_str()));
        co_return;
    }
    finish(ticket, *draw, host);
}

asio::awaitable<void> DrawnKey::fetch_parked(async::KeyDraws::Ticket ticket,
                                             std::unique_ptr<KeyDraw> draw, host::HostLink host) {
    // A draw replaced while it waited for its turn does not download; it goes back all the same,
    // and its end puts the key back in line.
    if (ticket.current()) co_await draw->fetch(Fetch::network);
    if (draws_.resume(std::move(ticket), std::move(draw))) {
        const auto executor = co_await asio::this_coro::executor;
        asio::co_spawn(executor, drawer(host), async::report_failure(task_.c_str()));
    }
}

void DrawnKey::finish(const async::KeyDraws::Ticket& ticket, KeyDraw& draw,
                      const host::HostLink& host) {
    if (!ticket.current()) return;
    const auto face = draw.compose();
    if (!face) return;
    const std::string& context = ticket.context();
    ticket.send_if_current([&] {
        if (face->strip) {
            host.set_feedback(context, face->strip->items);
            if (face->strip->trigger) host.set_trigger_description(context, *face->strip->trigger);
            return;
        }
        if (face->image) host.set_image(context, *face->image);
        if (face->title) host.set_title(context, *face->title);
        if (face->state) host.set_state(context, *face->state);
    });
}

}  // namespace plugin::actions
