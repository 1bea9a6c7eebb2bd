/*
 * Copies the digits one by one, adding commas; the sign is kept out of the count so that "-123"
 * does not become "-,123".
 */
#include "actions/group_thousands.hpp"

namespace plugin::actions {

std::string group_thousands(std::int32_t n) {
    const std::string plain = std::to_string(n);
    const std::size_t sign = plain.front() == '-' ? 1 : 0;
    const std::size_t digits = plain.size() - sign;
    std::string text = plain.substr(0, sign);
    for (std::size_t i = 0; i < digits; ++i) {
        // For 1234567 this holds at i = 1 and i = 4, with 6 and 3 digits left.
        if (i > 0 && (digits - i) % 3 == 0) text += ',';
        text += plain[sign + i];
    }
    return text;
}

}  // namespace plugin::actions
