#pragma once

#include <string_view>

// The key of the cache entry that the cache fuzz target reads; its seeds are entries of this key.
inline constexpr std::string_view fuzz_cache_key =
    "https://icons.vorn.invalid/common/icons/fuzz.png";
