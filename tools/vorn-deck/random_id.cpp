/*
 * Draws the bytes with RAND_bytes and writes each as two digits, high half first, so 0x3C becomes
 * "3C"; a failed draw throws and returns no id.
 */
#include "random_id.hpp"

#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace vorn_deck {

std::string random_hex(std::size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) {
        throw std::runtime_error("no random bytes");
    }
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes * 2);
    for (unsigned char b : raw) {
        out += digits[b >> 4];
        out += digits[b & 0x0f];
    }
    return out;
}

}  // namespace vorn_deck
