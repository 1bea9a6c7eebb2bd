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
#include "faces/item_tile.hpp"
#include "shared/plugin_state.hpp"
#include "vorn/request.hpp"

namespace plugin::actions {
namespace json = boost::json;
using namespace boost::asio::experimental::awaitable_operators;

namespace {

std::optional<shared::PullItemSettings> read_settings(const json::value& value) {
    auto settings = json::try_value_to<shared::PullItemSettings>(value);
    if (!settings) return std::nullopt;
    return std::move(*settings);
}

// The tile of an item with an icon: its three images (those not at hand downloaded at once),
// then whether the item is at hand.
class ItemDraw final : public KeyDraw {
public:
    ItemDraw(shared::PullItemSettings settings, bool grey_mode, faces::DrawCaches& caches,
             net::Icons& icons, shared::EquippedItems& equipped)
        : settings_(std::move(settings)),
          grey_mode_(grey_mode),
          caches_(caches),
          icons_(icons),
          equipped_(equipped),
          icon_(icons.url(settings_.icon)),
          overlay_(icons.url(settings_.overlay)),
          element_(icons.url(settings_.element)) {}

    boost::asio::awaitable<bool> fetch(Fetch from) override {
        if (from == Fetch::at_hand) {
            // Each is looked up, so that the download fetches only the missing ones.
            const bool icon = icon_.take_at_hand(icons_);
            const bool overlay = overlay_.take_at_hand(icons_);
            const bool element = element_.take_at_hand(icons_);
            if (!(icon && overlay && element)) co_return false;
        } else {
            co_await (icon_.download(icons_) && overlay_.download(icons_) &&
                      element_.download(icons_));
        }
        if (!icon_.bytes()) co_return true;
        if (settings_.inventory.value_or(false)) {
            at_hand_ = true;
            co_return true;
        }
        at_hand_ = co_await shared::is_equipped(equipped_, *settings_.item);
        co_return true;
    }

    std::optional<KeyFace> compose() override {
        if (!icon_.bytes()) return KeyFace{.image = std::optional<std::string>()};
        const faces::ItemTile tile{
            .icon = *icon_.view(),
            .overlay = overlay_.view(),
            .element = element_.view(),
            .exotic = settings_.is_exotic.value_or(false),
            .at_hand = at_hand_,
            .grey_mode = grey_mode_,
        };
        return KeyFace{.image = tile.compose(caches_)};
    }

private:
    shared::PullItemSettings settings_;
    bool grey_mode_;
    faces::DrawCaches& caches_;
    net::Icons& icons_;
    shared::EquippedItems& equipped_;
    FetchedIcon icon_, overlay_, element_;
    bool at_hand_ = false;
};

}  // namespace

boost::asio::awaitable<void> pull_item(host::HostEvent event, bool equip, host::HostLink link,
                                       const host::WebAppLink& web_app) {
    auto settings = read_settings(event.settings());
    if (!settings || !settings->item) {
        link.show_alert(event.context);
        co_return;
    }
    json::object arguments;
    arguments.reserve(3);
    arguments.emplace("item", *settings->item);
    arguments.emplace("context", event.context);
    arguments.emplace("equip", equip);
    web_app.send(vorn::build_request("pullItem", json::serialize(arguments)));
    link.show_ok(event.context);
}

std::unique_ptr<KeyDraw> PullItemAction::begin_draw(const std::string&, const json::value& settings,
                                                    const host::HostLink& link) const {
    const KeyFace cleared{.image = std::optional<std::string>()};
    auto read = read_settings(settings);
    if (!read || !read->item || !read->icon) return draw_face(cleared);
    // "grayscale" absent, null or not a boolean keeps the grey mode on.
    const auto grayscale = link.global().member("grayscale");
    const bool grey_mode = !grayscale || !grayscale->is_bool() || grayscale->get_bool();
    return std::make_unique<ItemDraw>(std::move(*read), grey_mode, caches_, icons_, equipped_);
}

boost::asio::awaitable<void> PullItemAction::key_up(host::HostEvent event, host::HostLink link) {
    co_await pull_item(std::move(event), false, std::move(link), web_app_);
}

boost::asio::awaitable<void> PullItemAction::long_press(host::HostEvent event, float,
                                                        host::HostLink link) {
    co_await pull_item(std::move(event), true, std::move(link), web_app_);
}

boost::asio::awaitable<void> PullItemAction::send_to_plugin(host::HostEvent event, host::HostLink) {
    const json::object* payload = event.payload.if_object();
    const json::value* action = payload ? payload->if_contains("action") : nullptr;
    const json::string* name = action ? action->if_string() : nullptr;
    if (!name) co_return;

    if (*name == "select") {
        auto pending = co_await pending_.lock();
        (*pending)["item"] = event.context;
        web_app_.send(vorn::build_request("selection", R"({"selection":"item"})"));
    } else if (*name == "show") {
        // The id goes into the search text as JSON text: a number as written, a text with its
        // quotes. Other kinds of value name no item.
        const json::value* id = payload->if_contains("id");
        if (!id || !(id->is_string() || id->is_number())) co_return;
        json::object arguments;
        arguments.reserve(3);
        arguments.emplace("search", "id:" + json::serialize(*id));
        arguments.emplace("page", nullptr);
        arguments.emplace("pullItems", nullptr);
        web_app_.send(vorn::build_request("search", json::serialize(arguments)));
    }
}

}  // namespace plugin::actions
