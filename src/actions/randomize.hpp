#pragma once

#include "host/key_action.hpp"

namespace plugin::actions {

// Asks the web app to randomize the loadout.
class RandomizeAction final : public host::KeyAction {
public:
    static constexpr std::string_view action_uuid = "com.vorn.streamdeck.randomize";

    std::string_view uuid() const override { return action_uuid; }
};

}  // namespace plugin::actions
