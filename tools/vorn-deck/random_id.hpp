#pragma once

#include <cstddef>
#include <string>

namespace vorn_deck {

// `bytes` random bytes from OpenSSL's generator as upper-case hex, the form of the ids the
// host makes for plugins, property inspectors, devices and key instances. Any thread.
std::string random_hex(std::size_t bytes = 16);

}  // namespace vorn_deck
