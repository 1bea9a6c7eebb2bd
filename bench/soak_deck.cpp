/*
 * Feeds a benchmark its host-side input and reads the plugin's cost from Linux's /proc. The
 * summary answers for the web app's data, while the deck sends one appear event per key, whose
 * settings name summary members to display. Neither keeps state between calls: the caller supplies
 * the round, the host and the process id. The /proc readers take a fresh snapshot on each call, so
 * usage over a span is the difference of two calls.
 */
#include "soak_deck.hpp"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "support/fake_host.hpp"

namespace plugin::bench {
namespace json = boost::json;
namespace host_event = test::host_event;

// Most varying figures wrap, but triumphs grows with each round, so no two rounds give equal
// summaries. Round 123 gives vault 523, postmaster total 13, artifact 3, battlePass 23 and
// triumphs 9024.
json::object deck_summary(int round, std::string_view icon) {
    json::object metrics{{"vanguard", 1234},         {"gambit", 56},
                         {"crucible", 7890},         {"trials", 12},
                         {"ironBanner", 345},        {"gunsmith", 67},
                         {"triumphs", 8901 + round}, {"triumphsActive", 23},
                         {"battlePass", round % 100}};
    if (!icon.empty()) metrics["artifactIcon"] = icon;
    return json::object{
        {"vault", json::object{{"vault", 500 + round % 100},
                               {"glimmer", 250000},
                               {"shards", 1234},
                               {"brightDust", 56789}}},
        {"postmaster", json::object{{"total", round % 22},
                                    {"ascendantShards", 3},
                                    {"enhancementPrisms", 7},
                                    {"spoils", 12}}},
        {"maxPower", json::object{{"total", "1810"}, {"base", "1800"}, {"artifact", round % 30}}},
        {"metrics", std::move(metrics)},
    };
}

void show_deck(EchoHost& host, bool artifact_keys) {
    const char* vault_items[] = {"vault", "glimmer", "dust", "brightDust", "shards"};
    const char* postmaster_items[] = {"", "spoils", "ascendantShards", "enhancementPrisms"};
    const char* power_types[] = {"all", "total", "base", "artifact"};
    const char* artifact = artifact_keys ? "battlePass" : "ironBanner";
    // Indexed by i without a modulo, so it needs as many entries as the loop has passes. The
    // artifact choice lands on keys M3 and M7.
    const char* metrics[] = {"vanguard", "gambit",   "crucible", artifact,
                             "trials",   "triumphs", "gunsmith", artifact};
    // Eight passes of four keys must add up to deck_keys, which callers use to count the images to
    // wait for.
    for (std::size_t i = 0; i < 8; ++i) {
        host.send(host_event::will_appear("com.vorn.streamdeck.vault", numbered("V", long(i)),
                                          json::object{{"item", vault_items[i % 5]}}));
        // Item and style advance together, so spoils and enhancementPrisms always show as count,
        // the other two as percentage.
        host.send(host_event::will_appear("com.vorn.streamdeck.postmaster", numbered("P", long(i)),
                                          json::object{{"postmasterItem", postmaster_items[i % 4]},
                                                       {"style", i % 2 ? "count" : "percentage"}}));
        host.send(host_event::will_appear("com.vorn.streamdeck.power", numbered("W", long(i)),
                                          json::object{{"powerType", power_types[i % 4]}}));
        host.send(host_event::will_appear("com.vorn.streamdeck.metrics", numbered("M", long(i)),
                                          json::object{{"metric", metrics[i]}}));
    }
}

long status_kb(int pid, std::string_view field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        // The colon must follow directly, or a field such as "VmR" would match the "VmRSS:" line.
        // The size test comes first to keep that index in range.
        if (line.size() > field.size() && line.compare(0, field.size(), field) == 0 &&
            line[field.size()] == ':') {
            // stol skips the padding before the number and stops at the " kB" after it.
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return -1;
}

double cpu_seconds(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    // The process name stands in parentheses and may itself hold spaces or ')', so splitting
    // starts after the last ')' and its space.
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::vector<std::string> fields{std::istream_iterator<std::string>(rest), {}};
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    // Counting starts at the state, the third field of stat, so 11 and 12 are utime and stime,
    // fields 14 and 15. At 100 ticks a second, 250 and 50 give 3.0.
    return (std::stod(fields[11]) + std::stod(fields[12])) / ticks;
}

std::string numbered(std::string_view prefix, long i) {
    std::string out(prefix);
    out += std::to_string(i);
    return out;
}

}  // namespace plugin::bench
