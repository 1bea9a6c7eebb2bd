#include "main/run_settings.hpp"

#include "net/icon_url.hpp"
#include "platform/environment.hpp"
#include "vorn/app_addresses.hpp"

namespace plugin::app {

RunSettings read_run_settings() {
    using platform::environment_value;
    RunSettings settings;
    settings.app.addresses = vorn::app_addresses(environment_value("VORN_APP_URL"),
                                                 environment_value("VORN_APP_BETA_URL"));
    settings.app.opener = environment_value("VORN_OPEN_COMMAND").value_or("");
    settings.server =
        server::server_config(environment_value("VORN_COMPANION_PORT"),
                              environment_value("VORN_COMPANION_RETRY_MS"), settings.app.addresses);
    settings.icon_host = net::configured_icon_host(environment_value("VORN_ICON_HOST"));
    return settings;
}

}  // namespace plugin::app
