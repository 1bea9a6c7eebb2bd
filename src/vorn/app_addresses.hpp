#pragma once

#include <optional>
#include <string>

namespace plugin::vorn {

// The web app's two addresses in a run.
struct AppAddresses {
    std::string regular;
    std::string beta;
};

// The addresses the run was given (VORN_APP_URL, VORN_APP_BETA_URL), each the build's value when
// none was given.
AppAddresses app_addresses(std::optional<std::string> regular, std::optional<std::string> beta);

}  // namespace plugin::vorn
