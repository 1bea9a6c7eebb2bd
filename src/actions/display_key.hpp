#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/json/value.hpp>
#include <string>
#include <utility>
#include <vector>

#include "async/key_draws.hpp"
#include "async/report_failure.hpp"
#include "host/key_action.hpp"
#include "vorn/json_fields.hpp"

namespace plugin::actions {

// The shape of the keys that show data of the global settings (vault, postmaster, power,
// farming mode): a key is drawn when it appears, when its settings change and, one visible key
// after another, when the global settings change. A kind gives its drawing and its press.
class DisplayKey : public host::KeyAction {
public:
    // Draws the key with the settings of the event.
    boost::asio::awaitable<void> will_appear(host::HostEvent event, host::HostLink host) override;
    // Redraws the key with its new settings.
    boost::asio::awaitable<void> did_receive_settings(host::HostEvent event,
                                                      host::HostLink host) override;
    // Redraws every visible key of this kind that has cached settings, one after another.
    boost::asio::awaitable<void> did_receive_global_settings(host::HostEvent event,
                                                             host::HostLink host) override;

protected:
    // Draws the key `context` from `settings` (the event's, or the cached ones after a change of
    // the global settings) and the global settings: queues its image or state, or nothing when
    // the data does not fit. Never waits; any thread.
    virtual void draw(const std::string& context, const host::HostLink& host,
                      const boost::json::value& settings) const = 0;
};

// The same shape for kinds whose drawing may wait (metrics, for the icon host). Every draw is a
// coroutine with a draw ticket (async::key_draws), so the newest draw of a key wins. `Settings`
// is the kind's settings record: a key whose settings do not fit is not drawn (and a draw of it
// in progress goes on). A kind gives its drawing and its press.
template <class Settings>
class AsyncDisplayKey : public host::KeyAction {
public:
    // Draws the key with the settings of the event, in a task of its own: this returns at once,
    // since the contexts lock is held until it does. The ticket is taken now, so that later
    // events draw over it.
    boost::asio::awaitable<void> will_appear(host::HostEvent event, host::HostLink host) override {
        auto settings = vorn::read_record<Settings>(event.settings());
        if (!settings) co_return;
        auto ticket = async::key_draws().begin(event.context);
        boost::asio::co_spawn(co_await boost::asio::this_coro::executor,
                              draw(std::move(ticket), std::move(event.context), std::move(host),
                                   std::move(*settings)),
                              async::report_failure(draw_task_));
    }

    // Redraws the key with its new settings.
    boost::asio::awaitable<void> did_receive_settings(host::HostEvent event,
                                                      host::HostLink host) override {
        auto settings = vorn::read_record<Settings>(event.settings());
        if (!settings) co_return;
        auto ticket = async::key_draws().begin(event.context);
        co_await draw(std::move(ticket), std::move(event.context), std::move(host),
                      std::move(*settings));
    }

    // Redraws every visible key of this kind one after another, in a task of its own (this
    // returns at once), so that the actions answering the event after this one need not wait. A
    // key without cached settings is drawn with a default `Settings`.
    boost::asio::awaitable<void> did_receive_global_settings(host::HostEvent,
                                                             host::HostLink host) override {
        auto contexts = co_await host.visible_contexts(uuid());
        boost::asio::co_spawn(co_await boost::asio::this_coro::executor,
                              redraw(std::move(contexts), std::move(host)),
                              async::report_failure(redraw_task_));
    }

protected:
    // `draw_task` and `redraw_task` (literals) name this kind's draw tasks in their failure
    // lines.
    AsyncDisplayKey(const char* draw_task, const char* redraw_task)
        : draw_task_(draw_task), redraw_task_(redraw_task) {}

    // Draws the key `context` from `settings` and the global settings; queues its image through
    // `ticket` (nothing when a newer draw of the key began meanwhile), or nothing when the data
    // does not fit. May wait; any thread.
    virtual boost::asio::awaitable<void> draw(async::KeyDraws::Ticket ticket, std::string context,
                                              host::HostLink host, Settings settings) const = 0;

private:
    boost::asio::awaitable<void> redraw(std::vector<std::string> contexts,
                                        host::HostLink host) const {
        for (auto& context : contexts) {
            Settings settings{};
            if (auto cached = host.settings_value(context)) {
                auto read = vorn::read_record<Settings>(*cached);
                if (!read) continue;
                settings = std::move(*read);
            }
            auto ticket = async::key_draws().begin(context);
            co_await draw(std::move(ticket), std::move(context), host, std::move(settings));
        }
    }

    const char* draw_task_;
    const char* redraw_task_;
};

}  // namespace plugin::actions
