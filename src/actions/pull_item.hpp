#pragma once

#include "host/key_action.hpp"

namespace plugin::actions {

// Shows one item; a press pulls it, a long press equips it.
class PullItemAction final : public host::KeyAction {
public:
    static constexpr std::string_view action_uuid = "com.vorn.streamdeck.pull-item";

    std::string_view uuid() const override { return action_uuid; }
    float long_press_timeout() const override { return 750.0f; }
};

}  // namespace plugin::actions
