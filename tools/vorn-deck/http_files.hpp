#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorn_deck {

// The relative file path a request path names below `prefix` ("/plugin/" for example):
// percent-decoded, without query; nothing when the path does not start with the prefix or
// holds an empty name, ".", "..", a backslash or a NUL, so no request reaches outside the
// folder it is served from.
std::optional<std::filesystem::path> file_below(std::string_view target, std::string_view prefix);

// The Content-Type of a file by its extension.
std::string_view content_type(const std::filesystem::path& file);

// The whole content of a regular file; nothing when it cannot be read.
std::optional<std::string> read_whole_file(const std::filesystem::path& file);

}  // namespace vorn_deck
