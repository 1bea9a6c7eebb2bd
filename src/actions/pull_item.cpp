/*
 * Draws the tile of a picked item on a key or a dial's strip, and sends the web app the requests
 * to pull, equip or show an item. begin_pull_item_draw checks the settings and gives either a
 * fixed face without an item or an ItemDraw, whose fetch must have loaded the images and the
 * at-hand state before compose uses them. Presses go from act to pull_item, which answers on the
 * key itself; a "show" message from the settings page becomes a search and gets no answer on the
 * key.
 */
#include "actions/pull_item.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value_to.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "actions/fetched_icon.hpp"
#include "actions/send_request.hpp"
#include "faces/item_tile.hpp"
#include "parse/json_fields.hpp"
#include "shared/plugin_state.hpp"
#include "vorn/request.hpp"

namespace plugin::actions {
namespace json = boost::json;
using namespace boost::asio::experimental::awaitable_operators;

namespace {

// The pull-item key's own picture: what a key shows without an item, and a dial's strip too.
constexpr const char* default_picture = "./images/keys/pull-item@2x.png";

// The tile of an item with an icon: its three images (those not at hand downloaded at once),
// then whether the item is at hand; on a dial, the tile and the item's name.
class ItemDraw final : public KeyDraw {
public:
    // The URLs are read from the member settings_, not from the parameter, which has been moved
    // from by then. This relies on settings_ being declared before the three icons, as members are
    // initialized in declaration order.
    ItemDraw(shared::PullItemSettings settings, bool grey_mode, KeyCaches& caches,
             shared::EquippedItems& equipped, bool dial, bool away)
        : settings_(std::move(settings)),
          grey_mode_(grey_mode),
          dial_(dial),
          away_(away),
          caches_(caches),
          equipped_(equipped),
          icon_(caches.icons.url(settings_.icon)),
          overlay_(caches.icons.url(settings_.overlay)),
          element_(caches.icons.url(settings_.element)) {}

    // False means only that the at-hand pass lacks an image and a download pass is needed. True
    // means compose can run, even when the icon could not be had.
    boost::asio::awaitable<bool> fetch(Fetch from) override {
        if (from == Fetch::at_hand) {
            // Each is looked up, so that the download fetches only the missing ones.
            const bool icon = icon_.take_at_hand(caches_.icons);
            const bool overlay = overlay_.take_at_hand(caches_.icons);
            const bool element = element_.take_at_hand(caches_.icons);
            if (!(icon && overlay && element)) co_return false;
        } else {
            // The awaitable && runs the three downloads concurrently and resumes once all have
            // finished, so the views that compose takes are complete.
            co_await (icon_.download(caches_.icons) && overlay_.download(caches_.icons) &&
                      element_.download(caches_.icons));
        }
        // Without an icon there is no tile to grey, so the equipped lookup is skipped and compose
        // clears the face. A missing overlay or element does not stop the draw.
        if (!icon_.bytes()) co_return true;
        // An item marked as in the inventory needs no lookup; an unset "inventory" counts as false
        // and asks `equipped_`.
        if (settings_.inventory.value_or(false)) {
            at_hand_ = true;
            co_return true;
        }
        // `item` has a value here because begin_pull_item_draw makes an ItemDraw only for settings
        // that have one.
        at_hand_ = co_await shared::is_equipped(equipped_, *settings_.item);
        co_return true;
    }

    // Works only from what fetch left in the members and waits for nothing. The early return for a
    // missing icon is what allows icon_.view() to be dereferenced below, while the overlay and
    // element are passed on even when absent.
    std::optional<KeyFace> compose() override {
        if (!icon_.bytes()) return cleared();
        const faces::ItemTile tile{
            .icon = *icon_.view(),
            .overlay = overlay_.view(),
            .element = element_.view(),
            .exotic = settings_.is_exotic.value_or(false),
            .at_hand = at_hand_,
            .grey_mode = grey_mode_,
            .away = away_,
        };
        if (!dial_) return KeyFace{.image = tile.compose(caches_.drawing)};
        // The tile's 96 pixels are the strip's picture as they are.
        return strip_face(picked_strip(caches_.drawing, tile.compose(caches_.drawing),
                                       default_picture, settings_.label.value_or("")));
    }

private:
    // A key loses its image, but a dial's strip keeps the default picture and the label, so the
    // dial can still be recognized.
    KeyFace cleared() {
        if (!dial_) return KeyFace{.image = std::optional<std::string>()};
        return strip_face(picked_strip(caches_.drawing, std::nullopt, default_picture,
                                       settings_.label.value_or("")));
    }

    shared::PullItemSettings settings_;
    bool grey_mode_;
    bool dial_;
    bool away_;
    // Borrowed, like `equipped_`: both must outlive the draw, also while fetch is suspended.
    KeyCaches& caches_;
    shared::EquippedItems& equipped_;
    FetchedIcon icon_, overlay_, element_;
    // Set by fetch, read by compose; stays false when the icon is missing.
    bool at_hand_ = false;
};

}  // namespace

// `event` and `link` are held by the coroutine, but `web_app` is only a reference and must live
// until the coroutine ends; act ensures this by awaiting the call where it makes it.
boost::asio::awaitable<void> pull_item(host::HostEvent event, bool equip, host::HostLink link,
                                       const host::WebAppLink& web_app) {
    auto settings = parse::read_record<shared::PullItemSettings>(event.settings());
    if (!settings || !settings->item) {
        link.show_alert(event.context);
        co_return;
    }
    json::object arguments;
    arguments.reserve(3);
    arguments.emplace("item", *settings->item);
    arguments.emplace("context", event.context);
    arguments.emplace("equip", equip);
    if (!send_request(link, web_app, vorn::build_request("pullItem", json::serialize(arguments)))) {
        link.show_alert(event.context);
        co_return;
    }
    // OK means that the request was handed over, not that the item has moved: no reply is awaited.
    link.show_ok(event.context);
}

std::unique_ptr<KeyDraw> begin_pull_item_draw(const DrawInput& in,
                                              shared::EquippedItems& equipped) {
    auto read = parse::read_record<shared::PullItemSettings>(in.settings);
    if (!read || !read->item || !read->icon) {
        if (!in.dial()) return draw_face(KeyFace{.image = std::optional<std::string>()});
        // The lambda runs after `read` is gone, so it owns a copy of the label. Settings that fit
        // but lack an icon still show their label; settings that do not fit show an empty one.
        return draw_with(
            [&caches = in.caches.drawing, name = read ? read->label.value_or("") : std::string()] {
                return std::optional<KeyFace>(
                    strip_face(picked_strip(caches, std::nullopt, default_picture, name)));
            });
    }
    // "grayscale" absent, null or not a boolean keeps the grey mode on.
    const auto grayscale = in.host.global().member("grayscale");
    // The tests must stay in this order, as get_bool is valid only for a boolean. A stored false
    // turns grey mode off, while the text "false" leaves it on.
    const bool grey_mode = !grayscale || !grayscale->is_bool() || grayscale->get_bool();
    return std::make_unique<ItemDraw>(std::move(*read), grey_mode, in.caches, equipped, in.dial(),
                                      in.away);
}

// The lambda binds `equipped`, so that the base gets a draw function taking only the DrawInput.
PullItemAction::PullItemAction(const host::KindFacts& facts, KeyCaches& caches,
                               shared::EquippedItems& equipped, shared::PendingSelections& pending,
                               host::WebAppLink web_app)
    : PickedKey(
          facts, caches,
          [&equipped](const DrawInput& in) { return begin_pull_item_draw(in, equipped); }, pending,
          "item", std::move(web_app)) {}

// `hold` becomes the "equip" field: a short press sends false, a hold sends true, for the same
// item.
boost::asio::awaitable<void> PullItemAction::act(host::HostEvent event, bool hold,
                                                 host::HostLink link) {
    co_await pull_item(std::move(event), hold, std::move(link), web_app());
}

boost::asio::awaitable<void> PullItemAction::page_message(host::HostEvent event, host::HostLink) {
    if (page_action(event.payload) != "show") co_return;
    // The id goes into the search text as JSON text: a number as written, a text with its
    // quotes. Other kinds of value name no item.
    const json::value* id = event.payload.as_object().if_contains("id");
    if (!id || !(id->is_string() || id->is_number())) co_return;
    json::object arguments;
    arguments.reserve(3);
    // The number 42 gives id:42 and the text "42" gives id:"42"; serializing also escapes quotes
    // inside a text.
    arguments.emplace("search", "id:" + json::serialize(*id));
    arguments.emplace("page", nullptr);
    arguments.emplace("pullItems", nullptr);
    // Goes straight to the link instead of through send_request, and shows neither OK nor the
    // alert.
    web_app().send(vorn::build_request("search", json::serialize(arguments)));
}

}  // namespace plugin::actions
