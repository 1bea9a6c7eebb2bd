#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace vorn_deck {

// A language of the Stream Deck application: the tag its registration info gives
// (application.language) and its own name, for the page's menu.
struct HostLanguage {
    std::string_view tag;
    std::string_view name;
};

// The languages the host speaks, in the order of its own settings.
inline constexpr std::array<HostLanguage, 8> host_languages{{
    {"en", "English"},
    {"de", "Deutsch"},
    {"fr", "Français"},
    {"es", "Español"},
    {"ja", "日本語"},
    {"ko", "한국어"},
    {"zh_CN", "简体中文"},
    {"zh_TW", "繁體中文"},
}};

inline bool is_host_language(std::string_view tag) {
    return std::any_of(host_languages.begin(), host_languages.end(),
                       [&](const HostLanguage& language) { return language.tag == tag; });
}

}  // namespace vorn_deck
