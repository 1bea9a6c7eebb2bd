#pragma once

#include "host/key_action.hpp"

namespace plugin::actions {

// Shows one vault count.
class VaultAction final : public host::KeyAction {
public:
    static constexpr std::string_view action_uuid = "com.vorn.streamdeck.vault";

    std::string_view uuid() const override { return action_uuid; }
};

}  // namespace plugin::actions
