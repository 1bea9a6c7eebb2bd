/*
 * Checks for an open connection before handing the request over; true means sent, not answered.
 */
#include "actions/send_request.hpp"

namespace plugin::actions {

bool send_request(const host::HostLink& host, const host::WebAppLink& web_app,
                  std::string request) {
    if (!host.web_app_open()) return false;
    web_app.send(std::move(request));
    return true;
}

}  // namespace plugin::actions
