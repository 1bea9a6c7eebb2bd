#include "actions/metrics.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/this_coro.hpp>
#include <vector>

#include "actions/vault.hpp"
#include "async/key_draws.hpp"
#include "async/report_failure.hpp"
#include "files/plugin_files.hpp"
#include "imaging/data_url.hpp"
#include "imaging/draw_image.hpp"
#include "imaging/image_decode.hpp"
#include "imaging/key_canvas.hpp"
#include "imaging/text_line.hpp"
#include "net/fetch_image.hpp"
#include "net/icon_url.hpp"
#include "vorn/json_fields.hpp"

namespace plugin::actions {

namespace asio = boost::asio;
namespace json = boost::json;
using Ticket = async::KeyDraws::Ticket;

boost::system::result<Metrics> tag_invoke(json::try_value_to_tag<Metrics>,
                                          const json::value& value) {
    const auto* o = value.if_object();
    if (!o) return vorn::not_fitting();
    std::optional<std::int32_t> vanguard, gambit, crucible, trials, iron_banner, gunsmith, triumphs,
        triumphs_active, battle_pass;
    std::optional<std::string> icon;
    if (!vorn::read_optional(*o, "vanguard", vanguard) ||
        !vorn::read_optional(*o, "gambit", gambit) ||
        !vorn::read_optional(*o, "crucible", crucible) ||
        !vorn::read_optional(*o, "trials", trials) ||
        !vorn::read_optional(*o, "ironBanner", iron_banner) ||
        !vorn::read_optional(*o, "gunsmith", gunsmith) ||
        !vorn::read_optional(*o, "triumphs", triumphs) ||
        !vorn::read_optional(*o, "triumphsActive", triumphs_active) ||
        !vorn::read_optional(*o, "battlePass", battle_pass) ||
        !vorn::read_optional(*o, "artifactIcon", icon)) {
        return vorn::not_fitting();
    }
    if (!vanguard || !gambit || !crucible || !trials || !iron_banner || !gunsmith || !triumphs ||
        !battle_pass) {
        return vorn::not_fitting();
    }
    return Metrics{*vanguard,    *gambit,        *crucible, *trials,
                   *iron_banner, *gunsmith,      *triumphs, triumphs_active.value_or(0),
                   *battle_pass, std::move(icon)};
}

boost::system::result<MetricsSettings> tag_invoke(json::try_value_to_tag<MetricsSettings>,
                                                  const json::value& value) {
    const auto* o = vorn::settings_object(value);
    MetricsSettings s;
    if (!o || !vorn::read_optional(*o, "metric", s.metric)) return vorn::not_fitting();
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

void draw_figure(imaging::KeyCanvas& canvas, std::int32_t figure) {
    const auto line = imaging::make_text(group_thousands(figure), canvas.typeface, 28);
    imaging::draw_text(canvas, line, imaging::center_x(line.width), 120, canvas.paint);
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

namespace {

// Queues the key's image unless a newer draw of the key has begun meanwhile.
void send_image(const Ticket& ticket, const host::HostLink& host, const std::string& context,
                imaging::KeyCanvas& canvas) {
    if (auto image = imaging::to_data_url(canvas.surface.get())) {
        ticket.send_if_newest([&] { host.set_image(context, image); });
    }
}

boost::asio::awaitable<void> draw_key(Ticket ticket, std::string context, host::HostLink host,
                                      std::optional<std::string> name) {
    const auto metrics = host.global_member_as<Metrics>("metrics");
    if (!metrics) co_return;
    const auto which = name ? metric(*name) : Metric::vanguard;
    if (!which) co_return;
    const auto figure = metric_value(*metrics, *which);

    if (*which != Metric::battle_pass) {
        auto canvas = imaging::new_canvas(background(*which), std::nullopt, 144);
        draw_figure(canvas, figure);
        send_image(ticket, host, context, canvas);
        co_return;
    }

    const auto url = net::icon_url(metrics->artifact_icon);
    if (!url) co_return;
    const auto icon = co_await net::fetch_image(url);
    if (!icon) co_return;
    // An icon that does not decode would leave the key without background: keep the old image.
    const auto background = imaging::decode_image(*icon);
    if (!background) co_return;
    auto canvas = imaging::new_canvas(*background, 144);
    const auto shadow = imaging::decode_shipped_image(files::SHADOW_PNG());
    imaging::draw_image(canvas, shadow,
                        imaging::Rect{0, 0, static_cast<float>(shadow.width()),
                                      static_cast<float>(shadow.height())},
                        imaging::Paint{});
    draw_figure(canvas, figure);
    send_image(ticket, host, context, canvas);
}

// Redraws `contexts` one after another from their cached settings.
boost::asio::awaitable<void> redraw_keys(std::vector<std::string> contexts, host::HostLink host) {
    for (auto& context : contexts) {
        auto cached = host.settings_value(context);
        std::optional<std::string> name;
        if (cached) {
            auto settings = vorn::read_record<MetricsSettings>(*cached);
            if (!settings) continue;
            name = std::move(settings->metric);
        }
        auto ticket = async::key_draws().begin(context);
        co_await draw_key(std::move(ticket), std::move(context), host, std::move(name));
    }
}

}  // namespace

boost::asio::awaitable<void> draw_metrics_key(std::string context, host::HostLink host,
                                              std::optional<std::string> name) {
    auto ticket = async::key_draws().begin(context);
    co_await draw_key(std::move(ticket), std::move(context), std::move(host), std::move(name));
}

boost::asio::awaitable<void> MetricsAction::will_appear(host::HostEvent event,
                                                        host::HostLink host) {
    auto settings = vorn::read_record<MetricsSettings>(event.settings());
    if (!settings) co_return;
    // The contexts lock is held until this returns: the draw, which may wait for the icon host,
    // runs as a task of its own. Its ticket is taken now, so that later events draw over it.
    auto ticket = async::key_draws().begin(event.context);
    const auto executor = co_await asio::this_coro::executor;
    asio::co_spawn(executor,
                   draw_key(std::move(ticket), std::move(event.context), std::move(host),
                            std::move(settings->metric)),
                   async::report_failure("metrics draw"));
}

boost::asio::awaitable<void> MetricsAction::did_receive_settings(host::HostEvent event,
                                                                 host::HostLink host) {
    if (auto settings = vorn::read_record<MetricsSettings>(event.settings())) {
        co_await draw_metrics_key(std::move(event.context), std::move(host),
                                  std::move(settings->metric));
    }
}

boost::asio::awaitable<void> MetricsAction::did_receive_global_settings(host::HostEvent,
                                                                        host::HostLink host) {
    // The actions answer this event one after another: the redraw, which may wait for the icon
    // host, runs as a task of its own so that the keys of the actions after this one need not.
    auto contexts = co_await host.visible_contexts(action_uuid);
    const auto executor = co_await asio::this_coro::executor;
    asio::co_spawn(executor, redraw_keys(std::move(contexts), std::move(host)),
                   async::report_failure("metrics redraw"));
}

}  // namespace plugin::actions
