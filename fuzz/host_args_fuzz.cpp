// Command-line scanning on arbitrary argument lists (the input split at NUL bytes): never throws
// or crashes, gives either arguments or a reason, and a "-port" added at the end of a usable line
// sets the port when it is a 32-bit decimal and makes the line unusable otherwise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "main/host_args.hpp"

namespace {

using plugin::app::HostArgsResult;
using plugin::app::parse_host_args;

HostArgsResult parse(const std::vector<std::string_view>& argv) {
    HostArgsResult result = parse_host_args(argv);
    FUZZ_CHECK(result.args.has_value() == result.error.empty());
    if (result.args) {
        FUZZ_CHECK(result.args->info.contains("plugin") && result.args->info.contains("devices"));
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> argv;
    std::uint32_t fold = 0;
    for (std::size_t start = 0;;) {
        const std::size_t end = input.find('\0', start);
        argv.push_back(input.substr(start, end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    for (char c : input) fold = fold * 31 + static_cast<unsigned char>(c);

    const HostArgsResult result = parse(argv);
    if (!result.args) return 0;

    const auto port = static_cast<std::int32_t>(fold);
    const std::string decimal = std::to_string(port);
    // A plus sign may lead a non-negative value only: "+-1" is refused below.
    for (const std::string& value : {decimal, (port < 0 ? "" : "+") + decimal}) {
        argv.push_back("-port");
        argv.push_back(value);
        const HostArgsResult with_port = parse(argv);
        FUZZ_CHECK(with_port.args && with_port.args->port == port &&
                   with_port.args->plugin_uuid == result.args->plugin_uuid &&
                   with_port.args->register_event == result.args->register_event &&
                   with_port.args->info == result.args->info);
        argv.resize(argv.size() - 2);
    }
    const std::string out_of_range =
        std::to_string(std::int64_t{port} + (port < 0 ? -(1ll << 32) : 1ll << 32));
    for (const std::string& value : {out_of_range, decimal + "x", std::string(" ") + decimal,
                                     "+-" + std::to_string(std::llabs(port)), std::string()}) {
        argv.push_back("-port");
        argv.push_back(value);
        FUZZ_CHECK(!parse(argv).args);
        argv.resize(argv.size() - 2);
    }
    return 0;
}
