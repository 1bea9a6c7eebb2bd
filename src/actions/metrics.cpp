#include "actions/metrics.hpp"

#include "actions/global_entry.hpp"
#include "actions/settings_fields.hpp"
#include "actions/vault.hpp"
#include "util/data_url.hpp"
#include "util/draw_image.hpp"
#include "util/fetch_image.hpp"
#include "util/icon_url.hpp"
#include "util/image_decode.hpp"
#include "util/key_canvas.hpp"
#include "util/plugin_files.hpp"
#include "util/text_line.hpp"

namespace plugin::actions {

namespace json = boost::json;

boost::system::result<Metrics> tag_invoke(json::try_value_to_tag<Metrics>,
                                          const json::value& value) {
    const auto* o = value.if_object();
    if (!o) return not_fitting();
    std::optional<std::int32_t> vanguard, gambit, crucible, trials, iron_banner, gunsmith, triumphs,
        triumphs_active, battle_pass;
    std::optional<std::string> icon;
    if (!read_optional(*o, "vanguard", vanguard) || !read_optional(*o, "gambit", gambit) ||
        !read_optional(*o, "crucible", crucible) || !read_optional(*o, "trials", trials) ||
        !read_optional(*o, "ironBanner", iron_banner) || !read_optional(*o, "gunsmith", gunsmith) ||
        !read_optional(*o, "triumphs", triumphs) ||
        !read_optional(*o, "triumphsActive", triumphs_active) ||
        !read_optional(*o, "battlePass", battle_pass) || !read_optional(*o, "artifactIcon", icon)) {
        return not_fitting();
    }
    if (!vanguard || !gambit || !crucible || !trials || !iron_banner || !gunsmith || !triumphs ||
        !battle_pass) {
        return not_fitting();
    }
    return Metrics{*vanguard,    *gambit,        *crucible, *trials,
                   *iron_banner, *gunsmith,      *triumphs, triumphs_active.value_or(0),
                   *battle_pass, std::move(icon)};
}

boost::system::result<MetricsSettings> tag_invoke(json::try_value_to_tag<MetricsSettings>,
                                                  const json::value& value) {
    const auto* o = settings_object(value);
    MetricsSettings s;
    if (!o || !read_optional(*o, "metric", s.metric)) return not_fitting();
    return s;
}

namespace {

struct MetricName {
    std::string_view value;
    std::string_view display;
    Metric metric;
};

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

std::string background(Metric which) {
    for (const auto& n : metric_names) {
        if (n.metric == which) return "./images/metrics/" + std::string(n.display) + ".png";
    }
    return {};
}

void draw_figure(util::KeyCanvas& canvas, std::int32_t figure) {
    const auto line = util::make_text(group_thousands(figure), canvas.typeface, 28);
    util::draw_text(canvas, line, util::center_x(line.width), 120, canvas.paint);
}

}  // namespace

std::optional<Metric> metric(std::string_view name) {
    for (const auto& n : metric_names) {
        if (n.value == name) return n.metric;
    }
    return std::nullopt;
}

std::int32_t metric_value(const Metrics& m, Metric which) {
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

boost::asio::awaitable<void> draw_metrics_key(std::string context, host::HostLink host,
                                              std::optional<std::string> name) {
    const auto metrics = global_entry<Metrics>(host, "metrics");
    if (!metrics) co_return;
    const auto which = name ? metric(*name) : Metric::vanguard;
    if (!which) co_return;
    const auto figure = metric_value(*metrics, *which);

    if (*which != Metric::battle_pass) {
        auto canvas = util::new_canvas(background(*which), std::nullopt, 144);
        draw_figure(canvas, figure);
        if (auto image = util::to_data_url(canvas.surface.get())) host.set_image(context, image);
        co_return;
    }

    const auto url = util::icon_url(metrics->artifact_icon);
    if (!url) co_return;
    const auto icon = co_await util::fetch_image(url);
    // An icon that does not decode would leave the key without background: keep the old image.
    if (!icon || !util::decode_image(*icon)) co_return;
    auto canvas = util::new_canvas(std::nullopt, *icon, 144);
    const auto shadow = util::decode_shipped_image(util::SHADOW_PNG());
    util::draw_image(
        canvas, shadow,
        util::Rect{0, 0, static_cast<float>(shadow.width()), static_cast<float>(shadow.height())},
        util::Paint{});
    draw_figure(canvas, figure);
    if (auto image = util::to_data_url(canvas.surface.get())) host.set_image(context, image);
}

boost::asio::awaitable<void> MetricsAction::will_appear(host::HostEvent event,
                                                        host::HostLink host) {
    if (auto settings = read_record<MetricsSettings>(event.settings())) {
        co_await draw_metrics_key(std::move(event.context), std::move(host),
                                  std::move(settings->metric));
    }
}

boost::asio::awaitable<void> MetricsAction::did_receive_settings(host::HostEvent event,
                                                                 host::HostLink host) {
    return will_appear(std::move(event), std::move(host));
}

boost::asio::awaitable<void> MetricsAction::did_receive_global_settings(host::HostEvent,
                                                                        host::HostLink host) {
    for (const auto& context : co_await host.visible_contexts(action_uuid)) {
        auto cached = host.settings_value(context);
        if (!cached) {
            co_await draw_metrics_key(context, host, std::nullopt);
        } else if (auto settings = read_record<MetricsSettings>(*cached)) {
            co_await draw_metrics_key(context, host, std::move(settings->metric));
        }
    }
}

}  // namespace plugin::actions
