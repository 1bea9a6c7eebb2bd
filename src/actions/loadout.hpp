#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/json/conversion.hpp>
#include <boost/json/value.hpp>
#include <boost/system/result.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "actions/drawn_key.hpp"
#include "faces/draw_caches.hpp"
#include "host/web_app_link.hpp"
#include "net/icons.hpp"
#include "shared/plugin_state.hpp"

namespace plugin::actions {

// The settings of a loadout key: the picked loadout's record, every member optional.
struct LoadoutSettings {
    std::optional<std::string> loadout;    // the loadout's id, sent with a press
    std::optional<std::string> label;      // the loadout's name, the key's title
    std::optional<std::string> subtitle;   // carried, not used
    std::optional<std::string> icon;       // icon path on the game's web host
    std::optional<std::string> character;  // the character a short press applies it to
};

// Absent or null members are unset; other members are ignored; a member of the wrong type, or
// settings that are not an object (null counts as empty), do not fit.
boost::system::result<LoadoutSettings> tag_invoke(boost::json::try_value_to_tag<LoadoutSettings>,
                                                  const boost::json::value& value);

// The key's title for a label: its first characters as far as a key text shows (see
// text::max_text_chars), every space a line break, one word per line.
std::string loadout_title(std::string_view label);

// Queues "loadout" for the event's loadout to `web_app` with "character" "vault" when `vault` is
// set, else the stored character (null when unset), and shows OK; settings without "loadout" (or
// that do not fit) show the alert and send nothing.
boost::asio::awaitable<void> apply_loadout(host::HostEvent event, bool vault, host::HostLink link,
                                           const host::WebAppLink& web_app);

// Shows one loadout: its icon tile (the default image when it has none or it cannot be fetched),
// then its label as title when it has one; settings that do not fit clear the image and leave
// the title alone. A press applies it, a long or double press applies it to the vault.
class LoadoutAction final : public DrawnKey {
public:
    static constexpr std::string_view action_uuid = "com.vorn.streamdeck.loadout";

    // The keys note a pick request in `pending`, which outlives this action. Nothing a loadout
    // key shows comes from the global settings.
    // The keys draw with `caches`, fetch their icons from `icons` and note a pick request in
    // `pending`; all outlive this action. The requests go to `web_app`.
    LoadoutAction(faces::DrawCaches& caches, net::Icons& icons, shared::PendingSelections& pending,
                  host::WebAppLink web_app)
        : DrawnKey("loadout draw", {.global_settings = false}),
          caches_(caches),
          icons_(icons),
          pending_(pending),
          web_app_(std::move(web_app)) {}

    std::string_view uuid() const override { return action_uuid; }
    bool uses_web_app() const override { return true; }
    float long_press_timeout() const override { return 750.0f; }

    // A release applies the loadout to the stored character, or to the vault when it is the
    // second release within the double-press window.
    boost::asio::awaitable<void> key_up(host::HostEvent event, host::HostLink link) override;
    // A hold past the timeout applies it to the vault; the release then sends nothing.
    boost::asio::awaitable<void> long_press(host::HostEvent event, float timeout,
                                            host::HostLink link) override;
    // "select" records this key as waiting for a loadout pick and asks the web app for one;
    // anything else is ignored.
    boost::asio::awaitable<void> send_to_plugin(host::HostEvent event,
                                                host::HostLink link) override;

private:
    std::unique_ptr<KeyDraw> begin_draw(const std::string& context,
                                        const boost::json::value& settings,
                                        const host::HostLink& link) const override;

    faces::DrawCaches& caches_;
    net::Icons& icons_;
    shared::PendingSelections& pending_;
    const host::WebAppLink web_app_;
};

}  // namespace plugin::actions
