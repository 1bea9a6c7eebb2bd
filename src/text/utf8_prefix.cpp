#include "text/utf8_prefix.hpp"

#include <algorithm>

#include "parse/utf8.hpp"

namespace plugin::text {

std::string_view utf8_prefix(std::string_view text, std::size_t count) {
    std::size_t end = 0;
    // A byte that starts no well-formed sequence is a character of its own.
    for (std::size_t taken = 0; taken < count && end < text.size(); ++taken)
        end += std::max<std::size_t>(1, parse::utf8_sequence_length(text.substr(end)));
    return text.substr(0, end);
}

}  // namespace plugin::text
