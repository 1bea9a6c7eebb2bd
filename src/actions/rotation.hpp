#pragma once

#include "host/key_action.hpp"

namespace plugin::actions {

// The rotation key. It does nothing: every operation is the default, which ignores the event.
class RotationAction final : public host::KeyAction {
public:
    static constexpr std::string_view action_uuid = "com.vorn.streamdeck.rotation";

    std::string_view uuid() const override { return action_uuid; }
};

}  // namespace plugin::actions
