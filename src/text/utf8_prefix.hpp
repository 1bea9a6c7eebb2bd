#pragma once

#include <cstddef>
#include <string_view>

namespace plugin::text {

// The start of `text` holding its first `count` characters, cut only between characters: a
// well-formed UTF-8 sequence (no overlong form, no surrogate, at most U+10FFFF) is one character
// and is never split; every other byte is one character of its own, as a shaper reads it (one
// replacement character each). The whole text when it has no more than `count`.
std::string_view utf8_prefix(std::string_view text, std::size_t count);

}  // namespace plugin::text
