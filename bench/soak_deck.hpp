#pragma once

#include <boost/json/object.hpp>
#include <string>
#include <string_view>

#include "echo_host.hpp"

// What the long-run benchmarks share: a deck of display keys and the plugin's memory figures.
namespace plugin::bench {

inline constexpr std::size_t deck_keys = 32;

// The web app's inventory summary; `round` changes the numbers. With `icon`, the metrics
// carry it as "artifactIcon", so the metrics keys that show the artifact fetch it.
boost::json::object deck_summary(int round, std::string_view icon = {});

// Shows 32 display keys: eight each of vault, postmaster, power and metrics, with their
// different settings. With `artifact_keys`, two of the metrics keys show the battle pass on the
// artifact icon (and are drawn only when the icon can be had).
void show_deck(EchoHost& host, bool artifact_keys);

// A field of /proc/<pid>/status in kB ("VmRSS", "VmHWM"); -1 when it cannot be read.
long status_kb(int pid, std::string_view field);

// User plus system CPU time of process `pid` so far, in seconds.
double cpu_seconds(int pid);

// "<prefix><i>", built piece by piece (GCC 12 warns falsely on `"x" + to_string(i)` at -O3).
std::string numbered(std::string_view prefix, long i);

}  // namespace plugin::bench
