#pragma once

#include "host/key_action.hpp"

namespace plugin::actions {

// Shows one activity metric.
class MetricsAction final : public host::KeyAction {
public:
    static constexpr std::string_view action_uuid = "com.vorn.streamdeck.metrics";

    std::string_view uuid() const override { return action_uuid; }
};

}  // namespace plugin::actions
