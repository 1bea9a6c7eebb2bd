/*
 * Turns the global "metrics" entry and a key's settings into a picture of one figure, on a key or
 * on a dial's strip. begin_metrics_draw reads both, resolves the metric's name and copies the
 * figure out. The battle pass then goes through BattlePassDraw, whose icon has to be fetched
 * before it can compose; the other metrics draw on an image file and need no fetch. Name lookup,
 * background files and the order of a dial's choices all come from the one table metric_names.
 */
#include "actions/metrics.hpp"

#include "actions/dial_turn.hpp"
#include "actions/fetched_icon.hpp"
#include "actions/group_thousands.hpp"
#include "codec/image_decode.hpp"
#include "faces/away_mark.hpp"
#include "faces/key_canvas.hpp"
#include "faces/strip_icon.hpp"
#include "parse/json_fields.hpp"
#include "raster/draw_image.hpp"
#include "raster/surface.hpp"
#include "text/text_line.hpp"

namespace plugin::actions {

namespace json = boost::json;

boost::system::result<Metrics> tag_invoke(json::try_value_to_tag<Metrics>,
                                          const json::value& value) {
    const auto* o = value.if_object();
    if (!o) return parse::not_fitting();
    std::optional<std::int32_t> vanguard, gambit, crucible, trials, iron_banner, gunsmith, triumphs,
        triumphs_active, battle_pass;
    std::optional<std::string> icon;
    if (!parse::read_optional(*o, "vanguard", vanguard) ||
        !parse::read_optional(*o, "gambit", gambit) ||
        !parse::read_optional(*o, "crucible", crucible) ||
        !parse::read_optional(*o, "trials", trials) ||
        !parse::read_optional(*o, "ironBanner", iron_banner) ||
        !parse::read_optional(*o, "gunsmith", gunsmith) ||
        !parse::read_optional(*o, "triumphs", triumphs) ||
        !parse::read_optional(*o, "triumphsActive", triumphs_active) ||
        !parse::read_optional(*o, "battlePass", battle_pass) ||
        !parse::read_optional(*o, "artifactIcon", icon)) {
        return parse::not_fitting();
    }
    // An absent or null member passes the reads above and is only caught here: an entry without
    // "gambit" is refused at this point, while one without "triumphsActive" goes on and gets 0.
    if (!vanguard || !gambit || !crucible || !trials || !iron_banner || !gunsmith || !triumphs ||
        !battle_pass) {
        return parse::not_fitting();
    }
    // The values are matched to the members of Metrics by position. The nine figures have one
    // type, so a changed order here or in the struct would still compile and show the wrong
    // figures.
    return Metrics{*vanguard,    *gambit,        *crucible, *trials,
                   *iron_banner, *gunsmith,      *triumphs, triumphs_active.value_or(0),
                   *battle_pass, std::move(icon)};
}

boost::system::result<MetricsSettings> tag_invoke(json::try_value_to_tag<MetricsSettings>,
                                                  const json::value& value) {
    const auto* o = parse::settings_object(value);
    MetricsSettings s;
    // Only the JSON type is checked here. An unknown name such as "raids" still converts, and
    // begin_metrics_draw refuses it later.
    if (!o || !parse::read_optional(*o, "metric", s.metric)) return parse::not_fitting();
    return s;
}

namespace {

// One row per metric: `value` is the text stored in the settings, `display` the stem of the
// background's file name. They differ in case, so one cannot stand in for the other.
struct MetricName {
    std::string_view value;
    std::string_view display;
    Metric metric;
};

// turn_metrics offers the values in this row order, so moving a row changes what a dial's turn
// reaches next. A metric without a row could not be named in the settings and would get an empty
// background path.
constexpr MetricName metric_names[] = {
    {"vanguard", "Vanguard", Metric::vanguard},
    {"gambit", "Gambit", Metric::gambit},
    {"crucible", "Crucible", Metric::crucible},
    {"trials", "Trials", Metric::trials},
    {"ironBanner", "IronBanner", Metric::iron_banner},
    {"triumphs", "Triumphs", Metric::triumphs},
    {"triumphsActive", "TriumphsActive", Metric::triumphs_active},
    {"gunsmith", "Gunsmith", Metric::gunsmith},
    {"battlePass", "BattlePass", Metric::battle_pass},
};

// Looks the file up by metric: iron_banner gives "./images/metrics/IronBanner.png". The empty
// result is reached only for a value without a row in the table.
std::string background(Metric which) {
    for (const auto& n : metric_names) {
        if (n.metric == which) return "./images/metrics/" + std::string(n.display) + ".png";
    }
    return {};
}

void draw_figure(faces::KeyCanvas& canvas, std::int32_t figure) {
    // The line is made first because its measured width decides where it starts; the figure stays
    // centred whatever its number of digits.
    const auto line = text::make_text(group_thousands(figure), canvas.typeface, 28);
    text::draw_text(canvas, line, faces::center_x(line.width), 120, canvas.paint);
}

}  // namespace

// The comparison is exact, case included: "ironBanner" is found, while "IronBanner" and an empty
// text give none.
std::optional<Metric> metric(std::string_view name) {
    for (const auto& n : metric_names) {
        if (n.value == name) return n.metric;
    }
    return std::nullopt;
}

std::int32_t metric_value(const Metrics& m, Metric which) {
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when a metric is added. The 0 below serves only values outside the enumeration.
    switch (which) {
        case Metric::vanguard:
            return m.vanguard;
        case Metric::gambit:
            return m.gambit;
        case Metric::crucible:
            return m.crucible;
        case Metric::trials:
            return m.trials;
        case Metric::iron_banner:
            return m.iron_banner;
        case Metric::triumphs:
            return m.triumphs;
        case Metric::triumphs_active:
            return m.triumphs_active;
        case Metric::gunsmith:
            return m.gunsmith;
        case Metric::battle_pass:
            return m.battle_pass;
    }
    return 0;
}

namespace {

// The battle pass over its artifact icon, which is fetched first; on a dial, beside it.
class BattlePassDraw final : public KeyDraw {
public:
    // Keeps a reference to `caches`, which must outlive the draw, and its own copies of the
    // address and the figure, so a later change of the global entry does not alter a draw already
    // begun.
    BattlePassDraw(std::string url, std::int32_t figure, KeyCaches& caches, bool dial, bool away)
        : caches_(caches), icon_(std::move(url)), figure_(figure), dial_(dial), away_(away) {}

    boost::asio::awaitable<bool> fetch(Fetch from) override {
        co_return co_await fetch_icon(caches_.icons, from, icon_);
    }
    std::optional<KeyFace> compose() override {
        // Without fetched bytes there is nothing to draw; this check also comes before both
        // dereferences of the icon's view below.
        if (!icon_.bytes()) return std::nullopt;
        if (!dial_) {
            return image_face(battle_pass_image(caches_.drawing, *icon_.view(), figure_, away_));
        }
        // The strip shows the figure as text beside the picture, so the picture is made without
        // it. A failed picture drops the whole strip, not just its icon.
        auto picture = battle_pass_strip_icon(caches_.drawing, *icon_.view(), away_);
        if (!picture) return std::nullopt;
        return strip_face(figure_strip(std::move(picture), group_thousands(figure_), ""));
    }

private:
    KeyCaches& caches_;
    FetchedIcon icon_;
    std::int32_t figure_;
    bool dial_;
    bool away_;
};

// The battle pass's background of `side` pixels: the artifact icon under the shipped shadow,
// which covers a key of 144 pixels at its own size; none when the icon does not decode.
std::optional<faces::KeyCanvas> battle_pass_canvas(faces::DrawCaches& caches, std::string_view icon,
                                                   int side) {
    const auto background = codec::decode_image(icon);
    if (!background) return std::nullopt;
    auto canvas = faces::new_canvas(caches, *background, side);
    // Drawing only reads the kept shadow: draws on several threads share it.
    const auto& shadow = caches.shipped.battle_pass_shadow();
    // The shadow is sized for a 144-pixel key, so it shrinks or grows with the side: at a side of
    // 72 the scale is 0.5, and a shadow 144 pixels wide is drawn 72 wide.
    const float scale = static_cast<float>(side) / 144.0f;
    // Drawn after the icon so that it lies over it; a caller's figure comes later still and stays
    // on top of both.
    raster::draw_image(canvas, shadow,
                       raster::Rect{0, 0, static_cast<float>(shadow.width()) * scale,
                                    static_cast<float>(shadow.height()) * scale},
                       raster::Paint{});
    return canvas;
}

}  // namespace

std::optional<std::string> metric_image(faces::DrawCaches& caches, Metric which,
                                        std::int32_t figure, bool away) {
    auto canvas = faces::new_canvas(caches, background(which), std::nullopt, 144);
    draw_figure(canvas, figure);
    return faces::finish_face(caches, canvas, away);
}

std::optional<std::string> battle_pass_image(faces::DrawCaches& caches, std::string_view icon,
                                             std::int32_t figure, bool away) {
    // An icon that does not decode would leave the key without background: keep the old image.
    auto canvas = battle_pass_canvas(caches, icon, 144);
    if (!canvas) return std::nullopt;
    // The figure goes on before finish_face, which turns the canvas into the encoded image and
    // takes no further drawing.
    draw_figure(*canvas, figure);
    return faces::finish_face(caches, *canvas, away);
}

std::optional<std::string> battle_pass_strip_icon(faces::DrawCaches& caches, std::string_view icon,
                                                  bool away) {
    auto canvas = battle_pass_canvas(caches, icon, faces::strip_icon_side);
    if (!canvas) return std::nullopt;
    return faces::finish_face(caches, *canvas, away);
}

std::unique_ptr<KeyDraw> begin_metrics_draw(const DrawInput& in) {
    const auto read = parse::read_record<MetricsSettings>(in.settings);
    if (!read) return nullptr;
    const auto metrics = in.host.global().member_as<Metrics>("metrics");
    if (!metrics) return nullptr;
    // Only an absent "metric" falls back to vanguard. A name that is present but unknown leaves
    // `which` empty, and the key gets no draw.
    const auto which = read->metric ? metric(*read->metric) : Metric::vanguard;
    if (!which) return nullptr;
    const auto figure = metric_value(*metrics, *which);
    if (*which != Metric::battle_pass) {
        // The lambda runs after this function has returned, so it copies the metric, the figure
        // and the flags; the drawing caches are held by reference and must outlive it.
        return draw_with([&caches = in.caches.drawing, which = *which, figure, dial = in.dial(),
                          away = in.away] {
            if (!dial) return image_face(metric_image(caches, which, figure, away));
            return std::optional<KeyFace>(strip_face(figure_strip(
                faces::strip_icon(caches, background(which), away), group_thousands(figure), "")));
        });
    }
    // Settled before any draw exists: when no address comes of the artifact icon's path, there is
    // no draw at all rather than one whose fetch has no target.
    auto url = in.caches.icons.url(metrics->artifact_icon);
    if (!url) return nullptr;
    return std::make_unique<BattlePassDraw>(std::move(*url), figure, in.caches, in.dial(), in.away);
}

std::optional<json::value> turn_metrics(const json::value& settings, std::int32_t ticks) {
    std::string_view values[std::size(metric_names)];
    // The views point at the table's string literals, so only the array itself is local to this
    // call.
    for (std::size_t i = 0; i < std::size(metric_names); ++i) values[i] = metric_names[i].value;
    return turn_choice(settings, "metric", values, values, ticks);
}

}  // namespace plugin::actions
