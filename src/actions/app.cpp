/*
 * Opens the web app when the key goes down and shows the result when it comes up. The two handlers
 * meet in outcomes_, where a press is filed under its key's context and its sequence number, and
 * the release finds it through down_sequence.
 */
#include "actions/app.hpp"

#include <unistd.h>

#include "files/write_line.hpp"
#include "platform/open_url.hpp"

namespace plugin::actions {

std::string app_address(const boost::json::value& settings, const vorn::AppAddresses& addresses) {
    const boost::json::object* object = settings.if_object();
    const boost::json::value* beta = object ? object->if_contains("beta") : nullptr;
    // The kind is checked before get_bool, which requires a boolean; the text "true" or the number
    // 1 therefore selects the regular address.
    const bool wanted = beta && beta->is_bool() && beta->get_bool();
    return wanted ? addresses.beta : addresses.regular;
}

boost::asio::awaitable<void> AppAction::key_down(host::HostEvent event, host::HostLink) {
    PressOutcomes::Decision decision(outcomes_->slot(event.context, event.sequence));
    if (auto failure =
            platform::open_url(app_address(event.settings(), launch_.addresses), launch_.opener)) {
        files::write_line(STDERR_FILENO, "cannot open the web app: " + *failure);
    } else {
        decision.started = true;
    }
    co_return;
}

boost::asio::awaitable<void> AppAction::key_up(host::HostEvent event, host::HostLink link) {
    bool started = true;
    // With no press to look up, the release shows the OK mark.
    if (event.down_sequence != 0) {
        auto outcome = outcomes_->slot(event.context, event.down_sequence);
        // The release may be handled before the press has its result, so started is read only
        // after this wait.
        co_await outcome->decided.wait();
        started = outcome->started.load();
        outcomes_->forget(event.context, event.down_sequence);
    }
    if (started) {
        link.show_ok(event.context);
    } else {
        link.show_alert(event.context);
    }
}

}  // namespace plugin::actions
