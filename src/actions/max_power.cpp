/*
 * Turns the global "maxPower" entry and a key's chosen view into a key image or a dial strip, and
 * sends the request for the figures on a press. Both JSON conversions run when a draw begins, and
 * any misfit there ends it before something is drawn. The image and strip builders share the
 * backgrounds and the empty-text check, so a key and a dial refuse the same data. A turn of the
 * dial works on the settings alone.
 */
#include "actions/max_power.hpp"

#include "actions/dial_turn.hpp"
#include "actions/send_request.hpp"
#include "faces/away_mark.hpp"
#include "faces/key_canvas.hpp"
#include "faces/strip_icon.hpp"
#include "parse/json_fields.hpp"
#include "text/text_line.hpp"
#include "vorn/request.hpp"

namespace plugin::actions {

namespace json = boost::json;

boost::system::result<MaxPower> tag_invoke(json::try_value_to_tag<MaxPower>,
                                           const json::value& value) {
    const auto* o = value.if_object();
    if (!o) return parse::not_fitting();
    std::optional<std::string> total, base;
    std::optional<std::int32_t> artifact;
    // An absent or null member passes read_optional and stays unset, so the three tests at the end
    // are what make the fields required.
    if (!parse::read_optional(*o, "total", total) || !parse::read_optional(*o, "base", base) ||
        !parse::read_optional(*o, "artifact", artifact) || !total || !base || !artifact) {
        return parse::not_fitting();
    }
    return MaxPower{std::move(*total), std::move(*base), *artifact};
}

boost::system::result<PowerSettings> tag_invoke(json::try_value_to_tag<PowerSettings>,
                                                const json::value& value) {
    // Null settings count as an empty object here, unlike in the MaxPower conversion, so a key
    // with nothing stored still reads and gets the "all" view.
    const auto* o = parse::settings_object(value);
    PowerSettings s;
    if (!o || !parse::read_optional(*o, "powerType", s.power_type)) return parse::not_fitting();
    return s;
}

namespace {

// The page's choices, its default first; the dial steps through them all.
constexpr std::string_view power_values[] = {"all", "total", "base", "artifact"};

// Whether `view` draws a power text that is empty: such a view is not drawn.
bool lacks_text(const MaxPower& power, PowerType view) {
    // The artifact view needs neither text: it is a number and can be drawn even when both texts
    // are empty.
    const bool needs_total = view == PowerType::all || view == PowerType::total;
    const bool needs_base = view == PowerType::all || view == PowerType::base;
    return (needs_total && power.total.empty()) || (needs_base && power.base.empty());
}

}  // namespace

// The match is exact, case included; an unknown name gives none, which begin_power_draw turns into
// no draw.
std::optional<PowerType> power_type(std::string_view name) {
    if (name == "all") return PowerType::all;
    if (name == "total") return PowerType::total;
    if (name == "base") return PowerType::base;
    if (name == "artifact") return PowerType::artifact;
    return std::nullopt;
}

namespace {

const char* background(PowerType type) {
    switch (type) {
        case PowerType::all:
            return "./images/max-power/All.png";
        case PowerType::total:
            return "./images/max-power/Total.png";
        case PowerType::base:
            return "./images/max-power/Base.png";
        case PowerType::artifact:
            return "./images/max-power/Artifact.png";
    }
    return "";
}

// A negative `x` centres the line by its measured width; zero or more is used as given. The colour
// is whatever the canvas paint holds at the call.
void draw_line(faces::KeyCanvas& canvas, const std::string& text, float size, float x, float y) {
    const auto line = text::make_text(text, canvas.typeface, size);
    text::draw_text(canvas, line, x < 0 ? faces::center_x(line.width) : x, y, canvas.paint);
}

constexpr float centred = -1;

}  // namespace

std::optional<std::string> power_image(faces::DrawCaches& caches, const MaxPower& power,
                                       PowerType view, bool away) {
    if (lacks_text(power, view)) return std::nullopt;
    auto canvas = faces::new_canvas_from_file(caches, background(view));
    switch (view) {
        case PowerType::total:
            draw_line(canvas, power.total, 28, centred, 126);
            break;
        case PowerType::base:
            draw_line(canvas, power.base, 28, centred, 128);
            break;
        case PowerType::artifact:
            draw_line(canvas, std::to_string(power.artifact), 28, centred, 128);
            break;
        case PowerType::all:
            draw_line(canvas, power.total, 31, centred, 126);
            // Set after the total is drawn, so this colour applies only to the base and artifact
            // lines that follow.
            canvas.paint.colour = 0x64FFFFFF;
            draw_line(canvas, power.base, 26, 50, 34);
            draw_line(canvas, std::to_string(power.artifact), 26, 50, 80);
            break;
    }
    return faces::finish_face(caches, canvas, away);
}

std::optional<StripFace> power_strip(faces::DrawCaches& caches, const MaxPower& power,
                                     PowerType view, bool away) {
    if (lacks_text(power, view)) return std::nullopt;
    auto icon = faces::strip_icon(caches, background(view), away);
    switch (view) {
        case PowerType::total:
            return figure_strip(std::move(icon), power.total, "");
        case PowerType::base:
            return figure_strip(std::move(icon), power.base, "");
        case PowerType::artifact:
            return figure_strip(std::move(icon), std::to_string(power.artifact), "");
        case PowerType::all:
            // Leaves the switch for the two-line strip built below; the other views have returned
            // by then.
            break;
    }
    // std::to_string writes a minus but no plus, so the plus is added for zero and up: base "1800"
    // with 10 gives "1800 +10", with -5 "1800 -5".
    const std::string sign = power.artifact < 0 ? "" : "+";
    return figure_strip(std::move(icon), power.total,
                        power.base + " " + sign + std::to_string(power.artifact));
}

std::unique_ptr<KeyDraw> begin_power_draw(const DrawInput& in) {
    const auto read = parse::read_record<PowerSettings>(in.settings);
    if (!read) return nullptr;
    const auto power = in.host.global().member_as<MaxPower>("maxPower");
    if (!power) return nullptr;
    // A missing "powerType" means "all", but a name that is present and unknown does not fall back
    // to it.
    const auto view = read->power_type ? power_type(*read->power_type) : PowerType::all;
    if (!view) return nullptr;
    // The figures and the view are copied because the draw composes after this function has
    // returned; the caches are held by reference and must outlive it.
    return draw_with([&caches = in.caches.drawing, power = *power, view = *view, dial = in.dial(),
                      away = in.away] {
        if (!dial) return image_face(power_image(caches, power, view, away));
        auto strip = power_strip(caches, power, view, away);
        if (!strip) return std::optional<KeyFace>();
        return std::optional<KeyFace>(strip_face(std::move(*strip)));
    });
}

// The names in `power_values` must stay in step with those power_type accepts, or a turn could
// store a view that begin_power_draw refuses.
std::optional<json::value> turn_power(const json::value& settings, std::int32_t ticks) {
    return turn_choice(settings, "powerType", power_values, power_values, ticks);
}

boost::asio::awaitable<void> PowerAction::key_down(host::HostEvent event, host::HostLink host) {
    if (!send_request(host, web_app_, vorn::build_request("maxPower"))) {
        host.show_alert(event.context);
        co_return;
    }
    // OK tells only that the request went out: no answer is awaited, and new figures appear
    // through a later draw.
    host.show_ok(event.context);
    co_return;
}

}  // namespace plugin::actions
