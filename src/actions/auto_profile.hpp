#pragma once

#include "host/key_action.hpp"

namespace plugin::actions {

// The page key. It does nothing: its key can be placed, and every event it gets is accepted and
// ignored.
class PageAction final : public host::KeyAction {
public:
    static constexpr std::string_view action_uuid = "com.vorn.streamdeck.page";

    std::string_view uuid() const override { return action_uuid; }
    boost::asio::awaitable<void> key_down(host::HostEvent, host::HostLink) override { co_return; }
    boost::asio::awaitable<void> key_up(host::HostEvent, host::HostLink) override { co_return; }
};

}  // namespace plugin::actions
