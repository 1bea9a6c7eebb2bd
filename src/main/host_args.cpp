#include "main/host_args.hpp"

#include <boost/json/parse.hpp>
#include <limits>

#include "parse/decimal.hpp"

namespace plugin::app {
namespace json = boost::json;

namespace {

// The host's port argument: a decimal integer with an optional sign, within the signed 32-bit
// range.
std::optional<std::int32_t> parse_port(std::string_view text) {
    const auto value =
        parse::parse_decimal(text, std::numeric_limits<std::int32_t>::min(),
                             std::numeric_limits<std::int32_t>::max(), parse::Sign::optional);
    if (!value) return std::nullopt;
    return static_cast<std::int32_t>(*value);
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
        // The value is taken whatever it looks like, so `-port -info` fails with "invalid port:
        // -info".
        const std::string_view value = argv[++i];
        if (arg == "-port") {
            auto port = parse_port(value);
            // An invalid port ends the scan at once, even if a later one would override it.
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
