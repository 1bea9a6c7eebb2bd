#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/json/conversion.hpp>
#include <boost/json/value.hpp>
#include <boost/system/result.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "actions/picked_key.hpp"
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
// that do not fit), or no web-app connection open to receive it, show the alert and send nothing.
boost::asio::awaitable<void> apply_loadout(host::HostEvent event, bool vault, host::HostLink link,
                                           const host::WebAppLink& web_app);

// A loadout key's draw: its icon tile (the default image when it has none or it cannot be
// fetched), then its label as title when it has one; settings that do not fit clear the image and
// leave the title alone. Nothing of it comes from the global settings, so the kind's facts draw
// no key on didReceiveGlobalSettings.
std::unique_ptr<KeyDraw> begin_loadout_draw(const DrawInput& in);

// Shows one loadout, picked in the web app ("loadout"). A press applies it, a long or double press
// applies it to the vault.
class LoadoutAction final : public PickedKey {
public:
    // The keys note a pick request in `pending`, which outlives this action; the requests go to
    // `web_app`.
    LoadoutAction(const host::KindFacts& facts, KeyCaches& caches,
                  shared::PendingSelections& pending, host::WebAppLink web_app)
        : PickedKey(facts, caches, begin_loadout_draw, pending, "loadout", std::move(web_app)) {}

private:
    // apply_loadout: to the stored character on a release, to the vault on a hold or on the
    // second release within the double-press window.
    boost::asio::awaitable<void> act(host::HostEvent event, bool hold,
                                     host::HostLink link) override;
};

}  // namespace plugin::actions
