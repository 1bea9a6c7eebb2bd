#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>
#include <boost/json/value_to.hpp>
#include <boost/system/result.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "actions/drawn_key.hpp"
#include "faces/draw_caches.hpp"
#include "host/web_app_link.hpp"

namespace plugin::actions {

// The postmaster load of the inventory summary: the global settings entry "postmaster". Every
// field is required and a signed 32-bit integer.
struct Postmaster {
    std::int32_t total = 0;
    std::int32_t ascendant_shards = 0;
    std::int32_t enhancement_prisms = 0;
    std::int32_t spoils = 0;
};

// A postmaster key's settings; every member optional.
struct PostmasterSettings {
    // "percentage" (the default) or any other text for a count.
    std::optional<std::string> style;
    // Empty for the postmaster itself, else an item kind; absent draws as empty.
    std::optional<std::string> postmaster_item;
    // A press collects the postmaster (only with an empty, present item).
    std::optional<bool> collect_postmaster;
};

// Non-throwing conversions from JSON: a wrong JSON type, a missing field or a number that is not
// a signed 32-bit integer does not fit. Absent or null settings members are unset.
boost::system::result<Postmaster> tag_invoke(boost::json::try_value_to_tag<Postmaster>,
                                             const boost::json::value& value);
boost::system::result<PostmasterSettings> tag_invoke(
    boost::json::try_value_to_tag<PostmasterSettings>, const boost::json::value& value);

// The postmaster total as a percentage of 21 in single precision, rounded up and saturated to
// the signed 32-bit range: 7 gives 34, 21 gives 100.
std::int32_t postmaster_percentage(std::int32_t total);

// The background file of a non-empty item: "./images/postmaster/<item>.png". None when the item
// could leave that folder ("/", "\", "..", NUL) or when no such file exists.
std::optional<std::string> postmaster_background(std::string_view item);

// What a postmaster key shows: its text and baseline on its background file.
struct PostmasterFace {
    std::string background;
    std::string text;
    float baseline = 0;
};

// The face of a key with `settings` over `data`; none when its item names no usable file.
std::optional<PostmasterFace> postmaster_face(const PostmasterSettings& settings,
                                              const Postmaster& data);

// The key image of `face`, with the away mark when `away`; none when it cannot be encoded.
std::optional<std::string> postmaster_image(faces::DrawCaches& caches, const PostmasterFace& face,
                                            bool away);

// Whether a press of a key with `settings` collects the postmaster: "collectPostmaster" true on a
// key that shows the postmaster itself ("postmasterItem" present and empty).
bool collects(const PostmasterSettings& settings);

// The strip of a postmaster dial: the face's picture and text, and how full the postmaster is
// ("full", a bar of 0 to 21 items: the total held to that range); the picture marked when
// `away`.
StripFace postmaster_strip(faces::DrawCaches& caches, const PostmasterFace& face,
                           const Postmaster& data, bool away);

// What a postmaster dial's turn, push and touches do: the kind's texts (`texts`), the push and
// the touch doing nothing unless the key collects. None when the texts hold none for the kind.
std::optional<host::TriggerDescription> postmaster_trigger(const host::DialTexts& texts,
                                                           const PostmasterSettings& settings);

// A postmaster key's draw: the face of the key's settings over the global "postmaster" entry, on
// the key or on its dial's strip, with the dial's trigger description (sent also before the
// data has come); nothing without data, for settings that do not fit or without a usable
// background.
std::unique_ptr<KeyDraw> begin_postmaster_draw(const DrawInput& in);

// A turn of a postmaster dial: what the key shows, in the settings page's order (the postmaster
// itself, spoils, ascendant shards, enhancement prisms), written into "postmasterItem" with the
// page's other members as it shows them ("style", "collectPostmaster"), as the page writes them.
std::optional<boost::json::value> turn_postmaster(const boost::json::value& settings,
                                                  std::int32_t ticks);

// Shows the postmaster load or one item kind held there; a press can collect the postmaster.
class PostmasterAction final : public DrawnKey {
public:
    // The requests go to `web_app`.
    PostmasterAction(const host::KindFacts& facts, KeyCaches& caches, host::WebAppLink web_app)
        : DrawnKey(facts, caches, begin_postmaster_draw, turn_postmaster),
          web_app_(std::move(web_app)) {}
    // Queues "collectPostmaster" and shows OK when the event's settings ask for collection
    // (collects), or the alert while no web-app connection is open to receive it; a dial's push
    // and touch do the same.
    boost::asio::awaitable<void> key_down(host::HostEvent event, host::HostLink host) override;

private:
    const host::WebAppLink web_app_;
};

}  // namespace plugin::actions
