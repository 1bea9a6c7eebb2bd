#pragma once

#include "host/key_action.hpp"

namespace plugin::actions {

// Opens a page of the web app.
class AutoProfileAction final : public host::KeyAction {
public:
    static constexpr std::string_view action_uuid = "com.vorn.streamdeck.page";

    std::string_view uuid() const override { return action_uuid; }
};

}  // namespace plugin::actions
