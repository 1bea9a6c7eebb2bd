#pragma once

#include "host/key_action.hpp"

namespace plugin::actions {

// The rotation key; it has no behaviour of its own.
class RotationAction final : public host::KeyAction {
public:
    static constexpr std::string_view action_uuid = "com.vorn.streamdeck.rotation";

    std::string_view uuid() const override { return action_uuid; }
};

}  // namespace plugin::actions
