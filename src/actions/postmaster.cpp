/*
 * Shows the postmaster's load, or the count of one item kind, and lets a press collect it.
 * Settings and the global "postmaster" entry are combined by postmaster_face into a background, a
 * text and a baseline, which both the key image and the dial's strip then draw. The rule in
 * collects is shared by the press and by the dial's trigger texts, so that what a dial announces
 * matches what its push does. Turning a dial rewrites the settings.
 */
#include "actions/postmaster.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

#include "actions/dial_turn.hpp"
#include "actions/kinds.hpp"
#include "actions/send_request.hpp"
#include "faces/away_mark.hpp"
#include "faces/key_canvas.hpp"
#include "faces/strip_icon.hpp"
#include "parse/json_fields.hpp"
#include "text/text_line.hpp"
#include "vorn/request.hpp"

namespace plugin::actions {

namespace json = boost::json;

boost::system::result<Postmaster> tag_invoke(json::try_value_to_tag<Postmaster>,
                                             const json::value& value) {
    const auto* o = value.if_object();
    if (!o) return parse::not_fitting();
    std::optional<std::int32_t> total, shards, prisms, spoils;
    // The reads accept an absent member, so the four tests at the end are what makes each count
    // required; a total of 0 is present and passes.
    if (!parse::read_optional(*o, "total", total) ||
        !parse::read_optional(*o, "ascendantShards", shards) ||
        !parse::read_optional(*o, "enhancementPrisms", prisms) ||
        !parse::read_optional(*o, "spoils", spoils) || !total || !shards || !prisms || !spoils) {
        return parse::not_fitting();
    }
    return Postmaster{*total, *shards, *prisms, *spoils};
}

boost::system::result<PostmasterSettings> tag_invoke(json::try_value_to_tag<PostmasterSettings>,
                                                     const json::value& value) {
    const auto* o = parse::settings_object(value);
    PostmasterSettings s;
    if (!o || !parse::read_optional(*o, "style", s.style) ||
        !parse::read_optional(*o, "postmasterItem", s.postmaster_item) ||
        !parse::read_optional(*o, "collectPostmaster", s.collect_postmaster)) {
        return parse::not_fitting();
    }
    return s;
}

std::int32_t postmaster_percentage(std::int32_t total) {
    // Rounding up keeps any non-empty postmaster above 0: a total of 1 is 4.76 and gives 5, and 20
    // is 95.2 and gives 96. Totals above 21 go past 100.
    const float percent = std::ceil(static_cast<float>(total) / 21.0f * 100.0f);
    // 2^31 is the first float above the range; every float below it converts exactly.
    if (percent >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (percent < -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(percent);
}

std::optional<std::string> postmaster_background(std::string_view item) {
    // The length 3 is needed: built from the literal alone, the view would end at the NUL and
    // leave that character out of the search. The item becomes part of a file name, so these texts
    // are refused before the path is built.
    if (item.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos ||
        item.find("..") != std::string_view::npos) {
        return std::nullopt;
    }
    std::string path = "./images/postmaster/";
    path += item;
    path += ".png";
    std::error_code ec;
    // With the error code, a failing file query counts as no such file instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    return path;
}

std::optional<PostmasterFace> postmaster_face(const PostmasterSettings& settings,
                                              const Postmaster& data) {
    // An absent item and an empty one draw alike here, whereas collects tells them apart.
    const std::string item = settings.postmaster_item.value_or("");
    PostmasterFace face;
    bool percentage = false;
    if (item.empty()) {
        face.background = "./images/postmaster/postmaster.png";
        face.baseline = 84;
        // Style counts only for the postmaster itself. With a total of 7, an absent style shows
        // "34%" and "count" shows "7".
        percentage = settings.style.value_or("percentage") == "percentage";
    } else {
        auto background = postmaster_background(item);
        if (!background) return std::nullopt;
        face.background = std::move(*background);
        face.baseline = 128;
    }
    // Chosen by the item's name, not by its file: another item whose image exists reaches the last
    // branch and shows the plain total, since `percentage` stays false for it.
    if (item == "spoils") {
        face.text = std::to_string(data.spoils);
    } else if (item == "ascendantShards") {
        face.text = std::to_string(data.ascendant_shards);
    } else if (item == "enhancementPrisms") {
        face.text = std::to_string(data.enhancement_prisms);
    } else if (percentage) {
        face.text = std::to_string(postmaster_percentage(data.total)) + "%";
    } else {
        face.text = std::to_string(data.total);
    }
    return face;
}

std::optional<std::string> postmaster_image(faces::DrawCaches& caches, const PostmasterFace& face,
                                            bool away) {
    auto canvas = faces::new_canvas(caches, face.background, std::nullopt, 144);
    const auto line = text::make_text(face.text, canvas.typeface, 28);
    // The baseline comes from the face, 84 for the postmaster itself and 128 for an item, as their
    // backgrounds differ.
    text::draw_text(canvas, line, faces::center_x(line.width), face.baseline, canvas.paint);
    return faces::finish_face(caches, canvas, away);
}

bool collects(const PostmasterSettings& settings) {
    // The item has to be present as well as empty. Settings with "collectPostmaster" true but no
    // "postmasterItem" draw the postmaster, yet a press does nothing.
    return settings.postmaster_item && settings.postmaster_item->empty() &&
           settings.collect_postmaster.value_or(false);
}

StripFace postmaster_strip(faces::DrawCaches& caches, const PostmasterFace& face,
                           const Postmaster& data, bool away) {
    StripFace strip;
    if (auto icon = faces::strip_icon(caches, face.background, away)) {
        strip.items.emplace("icon", std::move(*icon));
    }
    strip.items.emplace("value", face.text);
    // Only the bar is held to its range: a total of 25 fills it at 21 while the text can still
    // read "120%".
    strip.items.emplace("full", std::clamp(data.total, 0, 21));
    return strip;
}

std::optional<host::TriggerDescription> postmaster_trigger(const host::DialTexts& texts,
                                                           const PostmasterSettings& settings) {
    const host::TriggerDescription* described = texts.trigger(kinds::postmaster.uuid);
    if (!described) return std::nullopt;
    // A copy, so that blanking the push and touch for one key leaves the kind's texts as they are
    // for the others.
    host::TriggerDescription trigger = *described;
    if (!collects(settings)) trigger.push = trigger.touch = "";
    return trigger;
}

std::unique_ptr<KeyDraw> begin_postmaster_draw(const DrawInput& in) {
    const auto data = in.host.global().member_as<Postmaster>("postmaster");
    const auto read = parse::read_record<PostmasterSettings>(in.settings);
    if (!read) return nullptr;
    if (in.dial()) {
        auto trigger = postmaster_trigger(in.host.dial_texts(), *read);
        auto face = data ? postmaster_face(*read, *data) : std::nullopt;
        // A dial goes on with either part: without data it still sends its trigger description,
        // and without a description it still shows its face.
        if (!face && !trigger) return nullptr;
        return draw_with([&caches = in.caches.drawing, face = std::move(face), data,
                          trigger = std::move(trigger), away = in.away] {
            // `face` is set only when `data` was there, so testing it covers the dereference of
            // `data` as well.
            StripFace strip = face ? postmaster_strip(caches, *face, *data, away) : StripFace{};
            strip.trigger = trigger;
            return std::optional<KeyFace>(strip_face(std::move(strip)));
        });
    }
    if (!data) return nullptr;
    auto face = postmaster_face(*read, *data);
    if (!face) return nullptr;
    return draw_with([&caches = in.caches.drawing, face = std::move(*face), away = in.away] {
        return image_face(postmaster_image(caches, face, away));
    });
}

namespace {

// The page's choices, their defaults first.
constexpr std::string_view item_values[] = {"", "spoils", "ascendantShards", "enhancementPrisms"};
// "count" is what a turn writes; postmaster_face treats any text other than "percentage" the same
// way.
constexpr std::string_view style_values[] = {"percentage", "count"};

}  // namespace

std::optional<json::value> turn_postmaster(const json::value& settings, std::int32_t ticks) {
    const auto item = shown_choice(settings, "postmasterItem", item_values);
    const auto style = shown_choice(settings, "style", style_values);
    if (!item || !style) return std::nullopt;
    const std::string_view to = step_choice(item_values, *item, ticks);
    // Landing on the choice already shown writes nothing, so the other members are not filled in
    // either.
    if (to == *item) return std::nullopt;
    const json::value* collect = parse::settings_object(settings)->if_contains("collectPostmaster");
    json::value written = with_member(settings, "postmasterItem", json::string(to));
    // Style and checkbox are written along with the item. A step from "" to "spoils" with
    // "percentage" shown and no "collectPostmaster" stores "spoils", "percentage" and false. A
    // ticked checkbox stays true on an item, where collects ignores it, and takes effect again
    // once the dial is back at "".
    written.as_object()["style"] = json::string(*style);
    // The page's checkbox is ticked for true alone.
    written.as_object()["collectPostmaster"] = collect && collect->is_bool() && collect->get_bool();
    return written;
}

boost::asio::awaitable<void> PostmasterAction::key_down(host::HostEvent event,
                                                        host::HostLink host) {
    // The decision rests on the settings that came with the event, not on what was last drawn.
    const auto settings = parse::read_record<PostmasterSettings>(event.settings());
    if (settings && collects(*settings)) {
        // OK means that the request was handed on, not that the web app has collected anything.
        if (send_request(host, web_app_, vorn::build_request("collectPostmaster"))) {
            host.show_ok(event.context);
        } else {
            host.show_alert(event.context);
        }
    }
    // Needed even though nothing is awaited: it is the only co_ keyword here, and it makes the
    // function a coroutine.
    co_return;
}

}  // namespace plugin::actions
