#pragma once

#include "host/key_action.hpp"

namespace plugin::actions {

// Not a key: receives the pairing input that the property inspectors send under "shared".
class SharedAction final : public host::KeyAction {
public:
    static constexpr std::string_view action_uuid = "shared";

    std::string_view uuid() const override { return action_uuid; }
    // A payload with "resetAll" drops every pairing ("tokens" = {}, "missing" = []); otherwise
    // one with the texts "authorization" (a client id) and "code" relays the request
    // "authorization" to every client. Anything else is ignored.
    boost::asio::awaitable<void> send_to_plugin(host::HostEvent event,
                                                host::HostLink link) override;
};

}  // namespace plugin::actions
