#pragma once

#include "host/key_action.hpp"

namespace plugin::actions {

// Shows and toggles farming mode.
class FarmingModeAction final : public host::KeyAction {
public:
    static constexpr std::string_view action_uuid = "com.vorn.streamdeck.farming-mode";

    std::string_view uuid() const override { return action_uuid; }
};

}  // namespace plugin::actions
