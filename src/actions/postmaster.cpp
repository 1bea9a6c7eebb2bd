#include "actions/postmaster.hpp"

#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

#include "codec/data_url.hpp"
#include "faces/key_canvas.hpp"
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
    const float percent = std::ceil(static_cast<float>(total) / 21.0f * 100.0f);
    // 2^31 is the first float above the range; every float below it converts exactly.
    if (percent >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (percent < -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(percent);
}

std::optional<std::string> postmaster_background(std::string_view item) {
    if (item.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos ||
        item.find("..") != std::string_view::npos) {
        return std::nullopt;
    }
    std::string path = "./images/postmaster/";
    path += item;
    path += ".png";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    return path;
}

std::optional<PostmasterFace> postmaster_face(const PostmasterSettings& settings,
                                              const Postmaster& data) {
    const std::string item = settings.postmaster_item.value_or("");
    PostmasterFace face;
    bool percentage = false;
    if (item.empty()) {
        face.background = "./images/postmaster/postmaster.png";
        face.baseline = 84;
        percentage = settings.style.value_or("percentage") == "percentage";
    } else {
        auto background = postmaster_background(item);
        if (!background) return std::nullopt;
        face.background = std::move(*background);
        face.baseline = 128;
    }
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

std::optional<std::string> postmaster_image(faces::DrawCaches& caches, const PostmasterFace& face) {
    auto canvas = faces::new_canvas(caches, face.background, std::nullopt, 144);
    const auto line = text::make_text(face.text, canvas.typeface, 28);
    text::draw_text(canvas, line, faces::center_x(line.width), face.baseline, canvas.paint);
    return codec::to_data_url(caches.encoders, canvas.surface.get());
}

std::unique_ptr<KeyDraw> begin_postmaster_draw(const DrawInput& in) {
    const auto data = in.host.global().member_as<Postmaster>("postmaster");
    if (!data) return nullptr;
    const auto read = parse::read_record<PostmasterSettings>(in.settings);
    if (!read) return nullptr;
    auto face = postmaster_face(*read, *data);
    if (!face) return nullptr;
    return draw_with([&caches = in.caches.drawing, face = std::move(*face)] {
        return image_face(postmaster_image(caches, face));
    });
}

boost::asio::awaitable<void> PostmasterAction::key_down(host::HostEvent event,
                                                        host::HostLink host) {
    const auto settings = parse::read_record<PostmasterSettings>(event.settings());
    if (settings && settings->postmaster_item && settings->postmaster_item->empty() &&
        settings->collect_postmaster.value_or(false)) {
        web_app_.send(vorn::build_request("collectPostmaster"));
        host.show_ok(event.context);
    }
    co_return;
}

}  // namespace plugin::actions
