#include "actions/loadout.hpp"

#include <algorithm>
#include <boost/json/error.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value_to.hpp>
#include <utility>

#include "actions/fetched_icon.hpp"
#include "actions/send_request.hpp"
#include "faces/item_tile.hpp"
#include "parse/json_fields.hpp"
#include "shared/plugin_state.hpp"
#include "text/text_line.hpp"
#include "text/utf8_prefix.hpp"
#include "vorn/request.hpp"

namespace plugin::actions {
namespace json = boost::json;

namespace {

// The loadout key's own picture: what a key shows without an icon, and a dial's strip too.
constexpr const char* default_picture = "./images/keys/loadout@2x.png";

// The loadout's icon tile, fetched first, and its title; on a dial, its tile and name.
class LoadoutDraw final : public KeyDraw {
public:
    LoadoutDraw(LoadoutSettings settings, KeyCaches& caches, bool dial, bool away)
        : settings_(std::move(settings)),
          caches_(caches),
          icon_(caches.icons.url(settings_.icon)),
          dial_(dial),
          away_(away) {}

    boost::asio::awaitable<bool> fetch(Fetch from) override {
        co_return co_await fetch_icon(caches_.icons, from, icon_);
    }
    std::optional<KeyFace> compose() override {
        std::optional<std::string> tile;
        if (icon_.bytes()) {
            tile =
                faces::LoadoutTile{.icon = *icon_.view(), .away = away_}.compose(caches_.drawing);
        }
        if (dial_) {
            // The host draws the strip's text: the name goes as it is, on one line.
            return strip_face(picked_strip(caches_.drawing, std::move(tile), default_picture,
                                           settings_.label.value_or("")));
        }
        KeyFace face{.image = std::move(tile)};
        if (settings_.label) face.title = loadout_title(*settings_.label);
        return face;
    }

private:
    LoadoutSettings settings_;
    KeyCaches& caches_;
    FetchedIcon icon_;
    bool dial_;
    bool away_;
};

}  // namespace

boost::system::result<LoadoutSettings> tag_invoke(json::try_value_to_tag<LoadoutSettings>,
                                                  const json::value& value) {
    const json::object* obj = parse::settings_object(value);
    LoadoutSettings s;
    if (!obj || !parse::read_optional(*obj, "loadout", s.loadout) ||
        !parse::read_optional(*obj, "label", s.label) ||
        !parse::read_optional(*obj, "subtitle", s.subtitle) ||
        !parse::read_optional(*obj, "icon", s.icon) ||
        !parse::read_optional(*obj, "character", s.character)) {
        return parse::not_fitting();
    }
    return s;
}

std::string loadout_title(std::string_view label) {
    // The host draws the title on a key: a label from the web app is cut to what a key shows,
    // so a huge one is not sent to the host at every redraw.
    std::string title(text::utf8_prefix(label, text::max_text_chars));
    std::replace(title.begin(), title.end(), ' ', '\n');
    return title;
}

boost::asio::awaitable<void> apply_loadout(host::HostEvent event, bool vault, host::HostLink link,
                                           const host::WebAppLink& web_app) {
    auto settings = parse::read_record<LoadoutSettings>(event.settings());
    if (!settings || !settings->loadout) {
        link.show_alert(event.context);
        co_return;
    }
    json::object arguments;
    arguments.reserve(2);
    arguments.emplace("loadout", *settings->loadout);
    arguments.emplace("character",
                      vault ? json::value("vault") : parse::or_null(settings->character));
    if (!send_request(link, web_app, vorn::build_request("loadout", json::serialize(arguments)))) {
        link.show_alert(event.context);
        co_return;
    }
    link.show_ok(event.context);
}

std::unique_ptr<KeyDraw> begin_loadout_draw(const DrawInput& in) {
    auto read = parse::read_record<LoadoutSettings>(in.settings);
    const bool dial = in.dial();
    if (!read && !dial) return draw_face(KeyFace{.image = std::optional<std::string>()});
    if (!read) {
        return draw_with([&caches = in.caches.drawing] {
            return std::optional<KeyFace>(
                strip_face(picked_strip(caches, std::nullopt, default_picture, "")));
        });
    }
    return std::make_unique<LoadoutDraw>(std::move(*read), in.caches, dial, in.away);
}

boost::asio::awaitable<void> LoadoutAction::act(host::HostEvent event, bool hold,
                                                host::HostLink link) {
    const bool vault = hold || event.double_press;
    co_await apply_loadout(std::move(event), vault, std::move(link), web_app());
}

}  // namespace plugin::actions
