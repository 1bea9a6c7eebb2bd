#pragma once

#include "host/key_action.hpp"

namespace plugin::actions {

// Shows one loadout; a press applies it, a long or double press applies it to the vault.
class LoadoutAction final : public host::KeyAction {
public:
    static constexpr std::string_view action_uuid = "com.vorn.streamdeck.loadout";

    std::string_view uuid() const override { return action_uuid; }
    float long_press_timeout() const override { return 750.0f; }
};

}  // namespace plugin::actions
