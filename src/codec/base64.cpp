/*
 * Encodes through OpenSSL straight into the caller's string, growing it once and then trimming it.
 */
#include "codec/base64.hpp"

#include <openssl/evp.h>

#include <algorithm>

namespace plugin::codec {

std::string base64_encode(std::string_view bytes) {
    std::string text;
    base64_append(text, bytes);
    return text;
}

void base64_append(std::string& text, std::string_view bytes) {
    const std::size_t start = text.size();
    // Four characters for each started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock writes: 4 bytes take 8 + 1.
    text.resize(start + 4 * ((bytes.size() + 2) / 3) + 1);
    // EVP_EncodeBlock takes an int length: encode in chunks that are a multiple of 3 bytes.
    constexpr std::size_t chunk = 3 * (1u << 20);
    std::size_t written = start;
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        const std::size_t n = std::min(chunk, bytes.size() - at);
        // The returned count leaves out the NUL, so the next chunk overwrites it.
        written += static_cast<std::size_t>(EVP_EncodeBlock(
            reinterpret_cast<unsigned char*>(text.data() + written),
            reinterpret_cast<const unsigned char*>(bytes.data() + at), static_cast<int>(n)));
    }
    // Drops the last NUL; empty input leaves the text as it was.
    text.resize(written);
}

}  // namespace plugin::codec
