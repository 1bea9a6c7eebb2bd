#pragma once

#include "host/key_action.hpp"

namespace plugin::actions {

// Starts a search in the web app.
class SearchAction final : public host::KeyAction {
public:
    static constexpr std::string_view action_uuid = "com.vorn.streamdeck.search";

    std::string_view uuid() const override { return action_uuid; }
};

}  // namespace plugin::actions
