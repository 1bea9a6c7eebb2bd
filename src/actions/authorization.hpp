#pragma once

#include "host/key_action.hpp"

namespace plugin::actions {

// Relays pairing input from the property inspectors.
class SharedAction final : public host::KeyAction {
public:
    static constexpr std::string_view action_uuid = "shared";

    std::string_view uuid() const override { return action_uuid; }
};

}  // namespace plugin::actions
