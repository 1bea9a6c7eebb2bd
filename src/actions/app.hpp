#pragma once

#include <boost/json/value.hpp>
#include <memory>
#include <string>

#include "actions/press_outcomes.hpp"
#include "host/key_action.hpp"
#include "vorn/app_addresses.hpp"

namespace plugin::actions {

// What the app key opens and with what, as the run is set up: the web app's addresses, and the
// program that opens them (VORN_OPEN_COMMAND; empty for the platform's opener).
struct AppLaunch {
    vorn::AppAddresses addresses;
    std::string opener;
};

// The address an app key opens: the beta address when its settings' "beta" is exactly true,
// the regular one otherwise (absent, null, false or anything else).
std::string app_address(const boost::json::value& settings, const vorn::AppAddresses& addresses);

// Opens the web app in the default browser.
class AppAction final : public host::KeyAction {
public:
    // The web app is opened as `launch` says.
    AppAction(const host::KindFacts& facts, AppLaunch launch)
        : KeyAction(facts), launch_(std::move(launch)) {}

    // Starts the platform's opener with the key's address (app_address); when it cannot be
    // started, says so in one line on standard error.
    boost::asio::awaitable<void> key_down(host::HostEvent event, host::HostLink link) override;
    // Shows the OK mark, or the alert when the opener of the press it ends could not be started.
    boost::asio::awaitable<void> key_up(host::HostEvent event, host::HostLink link) override;

private:
    const AppLaunch launch_;
    std::shared_ptr<PressOutcomes> outcomes_ = std::make_shared<PressOutcomes>();
};

}  // namespace plugin::actions
