/*
 * Turns presence changes into redraw tasks: the outer loop waits for a change, the inner one
 * settles it and, while a grace runs, sleeps to its end and settles again.
 */
#include "host/follow_web_app.hpp"

#include <boost/asio/co_spawn.hpp>

#include "async/report_failure.hpp"
#include "host/dispatch.hpp"
#include "host/dispatch_link.hpp"

namespace plugin::host {

boost::asio::awaitable<void> follow_web_app(HostLink link, const ActionRegistry& registry,
                                            boost::asio::any_io_executor executor) {
    const DispatchLink state(link);
    WebAppPresence& presence = state.presence();
    const async::Clock& clock = state.clock();
    // The keys are first drawn away by their own events: only later turns draw them again.
    std::uint64_t drawn = presence.settle(clock.now()).turns;
    for (;;) {
        if (!co_await presence.changed()) co_return;
        for (;;) {
            const auto step = presence.settle(clock.now());
            // Comparing counts means that several turns between two settles give one redraw. It
            // runs as its own task, so a slow redraw does not hold up this loop.
            if (step.turns != drawn) {
                drawn = step.turns;
                boost::asio::co_spawn(executor, redraw_every_key(registry, link),
                                      async::report_failure("web app redraw"));
            }
            if (!step.grace_ends) break;
            co_await clock.sleep_until(*step.grace_ends);
        }
    }
}

}  // namespace plugin::host
