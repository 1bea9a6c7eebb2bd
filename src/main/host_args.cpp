#include "main/host_args.hpp"

#include <boost/json/parse.hpp>
#include <charconv>

namespace plugin::app {
namespace json = boost::json;

namespace {

// A decimal integer with an optional sign, within the signed 32-bit range, and nothing else.
std::optional<std::int32_t> parse_port(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

HostArgsResult parse_host_args(std::span<const std::string_view> argv) {
    HostArgs args;
    std::optional<std::string_view> info_text;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        const std::string_view arg = argv[i];
        const bool option =
            arg == "-port" || arg == "-pluginUUID" || arg == "-registerEvent" || arg == "-info";
        if (!option) continue;
        if (i + 1 >= argv.size()) return {std::nullopt, "missing value after " + std::string(arg)};
        const std::string_view value = argv[++i];
        if (arg == "-port") {
            auto port = parse_port(value);
            if (!port) return {std::nullopt, "invalid port: " + std::string(value)};
            args.port = *port;
        } else if (arg == "-pluginUUID") {
            args.plugin_uuid = value;
        } else if (arg == "-registerEvent") {
            args.register_event = value;
        } else {
            info_text = value;
        }
    }
    if (!info_text) return {std::nullopt, "missing -info"};
    boost::system::error_code ec;
    json::value info = json::parse(*info_text, ec);
    json::object* obj = ec ? nullptr : info.if_object();
    if (!obj || !obj->contains("plugin") || !obj->contains("devices")) {
        return {std::nullopt,
                "invalid -info: a JSON object with \"plugin\" and \"devices\" is required"};
    }
    args.info = std::move(*obj);
    return {std::move(args), {}};
}

}  // namespace plugin::app
