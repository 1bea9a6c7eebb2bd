#include "vorn/app_addresses.hpp"

#include "platform/environment.hpp"

namespace plugin::vorn {

namespace {

std::string setting(const char* name, const char* build_value) {
    return platform::environment_value(name).value_or(build_value);
}

}  // namespace

std::string app_url() {
    return setting("VORN_APP_URL", VORN_APP_URL_DEFAULT);
}

std::string app_beta_url() {
    return setting("VORN_APP_BETA_URL", VORN_APP_BETA_URL_DEFAULT);
}

}  // namespace plugin::vorn
