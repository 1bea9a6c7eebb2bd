/*
 * Looks up the web app's two addresses in the environment at each call; a variable that is set,
 * even to an empty text, wins over the build's value.
 */
#include "vorn/app_addresses.hpp"

#include <cstdlib>

namespace plugin::vorn {

namespace {

std::string setting(const char* name, const char* build_value) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string(build_value);
}

}  // namespace

std::string app_url() {
    return setting("VORN_APP_URL", VORN_APP_URL_DEFAULT);
}

std::string app_beta_url() {
    return setting("VORN_APP_BETA_URL", VORN_APP_BETA_URL_DEFAULT);
}

}  // namespace plugin::vorn
