#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace plugin::bench {

// Resident memory around one burst of work that needs far more memory than the plugin keeps:
// before it, its high-water mark, and 2 s after it has ended.
struct Spike {
    std::string name;
    long before_kb = -1;
    long peak_kb = -1;
    long after_kb = -1;
};

struct SpikeFigures {
    std::vector<Spike> spikes;
    bool ok = false;
};

// Runs the spikes one after another in one plugin process (the executable `exe`, in its built
// plugin folder, whose files a private folder links to so that the icon cache starts empty),
// with the 32 display keys of the deck and four pull-item keys shown: an icon answered with a
// 16 MiB body, a 1024 x 1024 icon, 20,000 picks from the web app while the host reads nothing,
// and 10,000 presses of one pull-item key. Prints why it failed to standard error.
SpikeFigures measure_spikes(const std::filesystem::path& exe);

}  // namespace plugin::bench
