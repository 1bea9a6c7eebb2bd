#include "main/run_settings.hpp"

#include <algorithm>
#include <thread>

#include "net/icon_url.hpp"
#include "parse/decimal.hpp"
#include "platform/environment.hpp"
#include "vorn/app_addresses.hpp"

namespace plugin::app {

namespace {

unsigned pool_threads(const std::optional<std::string>& text) {
    if (text) {
        if (auto n = parse::parse_decimal(*text, 1, 1024, parse::Sign::refused))
            return static_cast<unsigned>(*n);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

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
    settings.threads = pool_threads(environment_value("VORN_THREADS"));
    return settings;
}

}  // namespace plugin::app
