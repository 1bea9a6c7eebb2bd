/*
 * Picks the two addresses: a given one is kept, even when empty, and the build's constant replaces
 * a missing one.
 */
#include "vorn/app_addresses.hpp"

namespace plugin::vorn {

AppAddresses app_addresses(std::optional<std::string> regular, std::optional<std::string> beta) {
    return AppAddresses{std::move(regular).value_or(VORN_APP_URL_DEFAULT),
                        std::move(beta).value_or(VORN_APP_BETA_URL_DEFAULT)};
}

}  // namespace plugin::vorn
