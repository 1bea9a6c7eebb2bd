#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>

namespace plugin::bench {

// What a web app that sends updates without pause costs: 32 pull-item keys (icons from a local
// icon host, then the disk cache) and 8 metrics keys visible, a host that answers every read at
// once, one web-app client sending "vorn:update" as fast as the plugin takes it.
struct FloodFigures {
    std::size_t updates = 0;            // updates the client sent
    std::size_t echoes = 0;             // didReceiveGlobalSettings the host sent for them
    std::size_t images = 0;             // setImage frames the host received meanwhile
    std::size_t item_compositions = 0;  // item tiles composed meanwhile (their icon decodes)
    double images_per_key_update = -1;  // images / (keys * updates)
    double compositions_per_item_key_update = -1;  // item_compositions / (item keys * updates)
    double cpu_ms_per_update = -1;                 // the plugin's user + system CPU / updates
    long hwm_before_kb = -1;                       // VmHWM with the keys drawn, before the flood
    long hwm_kb = -1;                              // VmHWM after the flood
    bool ok = false;
};

inline constexpr std::size_t flood_item_keys = 32;
inline constexpr std::size_t flood_metrics_keys = 8;

// Runs the flood for `seconds` against the plugin executable `exe` (in its built plugin folder,
// whose files a private folder links to, so that the icon cache starts empty). The PNG decodes
// are counted by `run_as`, when not empty, an executable started in the place of `exe` with a
// counter linked in (this build's), else by the shared object `decode_counter`, preloaded (a
// compared build that loads libspng shared). Prints why it failed to standard error.
FloodFigures measure_flood(const std::filesystem::path& exe, const std::filesystem::path& run_as,
                           std::chrono::seconds seconds,
                           const std::filesystem::path& decode_counter);

}  // namespace plugin::bench
