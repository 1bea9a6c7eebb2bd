/*
 * Walks the candidates in order and stops at the first that passes both checks.
 */
#include "platform/system_trust.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace plugin::platform {

std::optional<std::string> first_ca_bundle(std::initializer_list<const char*> candidates) {
    for (const char* path : candidates) {
        // With ec, a failed lookup yields false instead of throwing.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        if (std::ifstream(path, std::ios::binary)) return std::string(path);
    }
    return std::nullopt;
}

}  // namespace plugin::platform
