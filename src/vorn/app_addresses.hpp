#pragma once

#include <string>

namespace plugin::vorn {

// The web app's regular address: VORN_APP_URL from the environment, else the build's value.
std::string app_url();
// The web app's beta address: VORN_APP_BETA_URL from the environment, else the build's value.
std::string app_beta_url();

}  // namespace plugin::vorn
