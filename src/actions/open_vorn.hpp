#pragma once

#include "host/key_action.hpp"

namespace plugin::actions {

// Opens the web app in the browser.
class OpenVornAction final : public host::KeyAction {
public:
    static constexpr std::string_view action_uuid = "com.vorn.streamdeck.app";

    std::string_view uuid() const override { return action_uuid; }
};

}  // namespace plugin::actions
