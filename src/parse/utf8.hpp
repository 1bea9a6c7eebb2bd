#pragma once

#include <cstddef>
#include <string_view>

namespace plugin::parse {

// The length in bytes (1 to 4) of the well-formed UTF-8 sequence that starts `text`: RFC 3629's
// table, so no overlong form, no surrogate and no code point past U+10FFFF; 0 when `text` is
// empty or starts with a byte that begins no such sequence.
std::size_t utf8_sequence_length(std::string_view text);

// Whether `text` is well-formed UTF-8 throughout (an empty text is).
bool is_utf8(std::string_view text);

}  // namespace plugin::parse
