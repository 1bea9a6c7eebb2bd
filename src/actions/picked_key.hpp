#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "actions/drawn_key.hpp"
#include "faces/draw_caches.hpp"
#include "host/web_app_link.hpp"
#include "shared/plugin_state.hpp"

namespace plugin::actions {

// The "action" text of a settings page's message (a sendToPlugin payload); none when the payload
// is not an object or its "action" is not a text.
std::optional<std::string_view> page_action(const boost::json::value& payload);

// The strip of the picked layout (layouts/picked.json): the pick's tile ("icon"; when there is
// none, the plugin image file `fallback`, the kind's own picture) and its name ("name"), cut to
// the characters a key's text shows (text::max_text_chars).
StripFace picked_strip(faces::DrawCaches& caches, std::optional<std::string> tile,
                       const std::string& fallback, std::string name);

// A drawn kind whose keys act on what the player picked in the web app (pull item, loadout). Its
// page's "select" makes the key the one waiting for a pick of the kind's `pick` ("item",
// "loadout") and asks the web app for one ("selection"), whose answer becomes the key's
// settings; the kind's requests go to its web_app(). A release acts on the pick, and so does a hold
// past the kind's long-press time, as a hold; the release that ends a hold then sends nothing. On
// a dial, the push acts as a release and a long touch as a hold.
class PickedKey : public DrawnKey {
public:
    boost::asio::awaitable<void> key_up(host::HostEvent event, host::HostLink link) final;
    boost::asio::awaitable<void> long_press(host::HostEvent event, float timeout,
                                            host::HostLink link) final;
    // "select" as above; any other message goes to page_message.
    boost::asio::awaitable<void> send_to_plugin(host::HostEvent event, host::HostLink link) final;

protected:
    // The keys draw as `begin` says with `caches` and note a pick request in `pending` (both
    // outlive the kind); the requests go to `web_app`.
    PickedKey(const host::KindFacts& facts, KeyCaches& caches, BeginDraw begin,
              shared::PendingSelections& pending, std::string pick, host::WebAppLink web_app)
        : DrawnKey(facts, caches, std::move(begin)),
          pending_(pending),
          pick_(std::move(pick)),
          web_app_(std::move(web_app)) {}

    const host::WebAppLink& web_app() const { return web_app_; }

private:
    // What a release (`hold` false) or a hold (true) of the key does with the event's settings.
    virtual boost::asio::awaitable<void> act(host::HostEvent event, bool hold,
                                             host::HostLink link) = 0;
    // A page message other than "select"; ignored unless the kind says otherwise.
    virtual boost::asio::awaitable<void> page_message(host::HostEvent event, host::HostLink link);

    shared::PendingSelections& pending_;
    const std::string pick_;
    const host::WebAppLink web_app_;
};

}  // namespace plugin::actions
