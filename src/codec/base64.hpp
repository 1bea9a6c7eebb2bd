#pragma once

#include <string>
#include <string_view>

namespace plugin::codec {

// The Base64 form of `bytes` (RFC 4648 standard alphabet, "=" padding, no line breaks).
std::string base64_encode(std::string_view bytes);

// Appends the Base64 form of `bytes` to `text`.
void base64_append(std::string& text, std::string_view bytes);

}  // namespace plugin::codec
