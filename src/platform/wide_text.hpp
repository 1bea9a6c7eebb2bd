#pragma once

#include <string>
#include <string_view>

namespace plugin::platform {

// UTF-8 to UTF-16 and back, for Windows' wide API; invalid sequences become U+FFFD. Any thread.
// Built on Windows only.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace plugin::platform
