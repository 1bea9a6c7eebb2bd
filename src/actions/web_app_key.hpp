#pragma once

#include <utility>

#include "host/key_action.hpp"
#include "host/web_app_link.hpp"

namespace plugin::actions {

// A kind whose keys send requests to the web app and show nothing of their own (refresh, search,
// randomize): its requests go to web_app().
class WebAppKey : public host::KeyAction {
public:
    // The requests go to `web_app`.
    WebAppKey(const host::KindFacts& facts, host::WebAppLink web_app)
        : KeyAction(facts), web_app_(std::move(web_app)) {}

protected:
    const host::WebAppLink& web_app() const { return web_app_; }

private:
    const host::WebAppLink web_app_;
};

}  // namespace plugin::actions
