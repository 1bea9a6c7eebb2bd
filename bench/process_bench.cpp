// Whole-process measurements of the built plugin, driven by the fake host, and every figure of
// the performance budget in one run:
//   one display key and one item tile composed and encoded (key_imagery_bench, run as a child),
//   start to registration frame, resident memory after start, a full deck of 32 display keys
//   redrawn after one didReceiveGlobalSettings (time to the last setImage, resident memory before
//   and after many rounds), the high-water mark over quick rounds sent without waiting, CPU time
//   and context switches while idle with the keys shown, and a web app flooding the plugin with
//   updates while 32 item keys and 8 metrics keys are shown (flood.hpp), and resident memory
//   before, at the peak of and 2 s after each of the spikes of spikes.hpp (a 16 MiB icon body, a
//   1024 x 1024 icon, 20,000 picks while the host reads nothing, 10,000 presses).
//   With --compare PATH, the plugin executable PATH of another build (in its plugin folder, its
//   bench folder beside that) is measured the same way in the same run, start runs and paced
//   rounds interleaved (both decks are shown at once).
//   With --smaps, where each build's resident memory lies (from /proc/PID/smaps, mapping by
//   mapping: each shared object, the heap, malloc arenas, thread stacks) is printed after the
//   start, with the deck drawn and after the quick rounds.
//   With --starts-only, only the starts (what scripts/hot-code.sh profiles apart).
//   Run from the build folder:
//   bench/process_bench [--runs N] [--idle-seconds S] [--rounds R] [--quick-rounds Q]
//                       [--flood-seconds F] [--spikes 0|1] [--compare PATH] [--smaps]
//                       [--starts-only]
#include <unistd.h>

#include <algorithm>
#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "flood.hpp"
#include "spikes.hpp"
#include "support/fake_host.hpp"
#include "support/fake_web_app.hpp"
#include "support/plugin_process.hpp"
#include "support/process.hpp"

using plugin::test::FakeHost;
using plugin::test::PluginProcess;
using plugin::test::Process;
using Clock = std::chrono::steady_clock;
namespace host_event = plugin::test::host_event;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const auto n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

long status_field_kb(int pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// User and system CPU time of the whole process, in seconds.
struct CpuTime {
    double user = 0, system = 0;
    double total() const { return user + system; }
};
CpuTime cpu_time(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::vector<std::string> fields{std::istream_iterator<std::string>(rest), {}};
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return {std::stod(fields[11]) / ticks, std::stod(fields[12]) / ticks};
}
double cpu_seconds(int pid) {
    return cpu_time(pid).total();
}

// Context switches of every thread of the process: a thread that wakes adds to them.
long context_switches(int pid) {
    long total = 0;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::ifstream in(task.path() / "status");
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                total += std::stol(line.substr(line.find(':') + 1));
            }
        }
    }
    return total;
}

// One mapping of /proc/PID/smaps: its range, permissions, path and the fields in KiB.
struct Mapping {
    unsigned long begin = 0, end = 0;
    std::string perms, path;
    std::map<std::string, long> kb;
};

std::vector<Mapping> read_smaps(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
    std::vector<Mapping> maps;
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        const auto dash = line.find('-');
        // A field line is "Name:   value kB"; a mapping line begins with "begin-end ".
        if (colon != std::string::npos && (dash == std::string::npos || colon < dash)) {
            if (maps.empty()) continue;
            std::istringstream value(line.substr(colon + 1));
            long kb = 0;
            if (value >> kb) maps.back().kb[line.substr(0, colon)] = kb;
            continue;
        }
        std::istringstream fields(line);
        std::string range, offset, device, inode;
        Mapping m;
        fields >> range >> m.perms >> offset >> device >> inode;
        std::getline(fields >> std::ws, m.path);
        m.begin = std::stoul(range.substr(0, range.find('-')), nullptr, 16);
        m.end = std::stoul(range.substr(range.find('-') + 1), nullptr, 16);
        maps.push_back(std::move(m));
    }
    return maps;
}

// What an anonymous mapping most likely is: a thread stack has a guard page right below it and
// is the stack size long; a malloc arena's heap has its reserved, inaccessible rest right after
// it.
std::string anonymous_kind(const std::vector<Mapping>& maps, std::size_t i) {
    const Mapping& m = maps[i];
    const bool guard_below = i > 0 && maps[i - 1].end == m.begin && maps[i - 1].perms[0] == '-' &&
                             maps[i - 1].path.empty() &&
                             maps[i - 1].end - maps[i - 1].begin <= 65536;
    const bool reserve_above = i + 1 < maps.size() && maps[i + 1].begin == m.end &&
                               maps[i + 1].perms[0] == '-' && maps[i + 1].path.empty();
    if (m.perms[0] == '-') return "[reserved, no access]";
    if (guard_below) return "[thread stacks]";
    if (reserve_above) return "[malloc arenas]";
    return "[anonymous]";
}

// Resident memory grouped by what holds it, largest first, with the fields that tell code pages
// (shared or private clean) from written ones (private dirty).
std::string smaps_breakdown(int pid) {
    const auto maps = read_smaps(pid);
    struct Sum {
        long rss = 0, referenced = 0, pss = 0, shared_clean = 0, private_clean = 0,
             private_dirty = 0, size = 0;
        int mappings = 0;
    };
    std::map<std::string, Sum> sums;
    Sum total;
    // The plugin's own executable by part: code, read-only data, relocated data.
    const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe");
    for (std::size_t i = 0; i < maps.size(); ++i) {
        const Mapping& m = maps[i];
        std::string name = m.path.empty() ? anonymous_kind(maps, i) : m.path;
        if (name.find('/') != std::string::npos && name.front() == '/')
            name = name.substr(name.rfind('/') + 1);
        if (m.path == exe.string()) name += " " + m.perms;
        auto field = [&](const char* f) {
            auto it = m.kb.find(f);
            return it == m.kb.end() ? 0L : it->second;
        };
        for (Sum* s : {&sums[name], &total}) {
            s->rss += field("Rss");
            s->referenced += field("Referenced");
            s->pss += field("Pss");
            s->shared_clean += field("Shared_Clean");
            s->private_clean += field("Private_Clean");
            s->private_dirty += field("Private_Dirty");
            s->size += field("Size");
            ++s->mappings;
        }
    }
    std::vector<std::pair<std::string, Sum>> sorted(sums.begin(), sums.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.second.rss > b.second.rss; });
    std::ostringstream out;
    char text[256];
    std::snprintf(text, sizeof text, "  %-34s %8s %8s %8s %8s %8s %8s %9s %4s\n", "KiB", "Rss",
                  "Refd", "Pss", "ShClean", "PrClean", "PrDirty", "Size", "maps");
    out << text;
    auto print = [&](const std::string& name, const Sum& s) {
        std::snprintf(text, sizeof text, "  %-34s %8ld %8ld %8ld %8ld %8ld %8ld %9ld %4d\n",
                      name.substr(0, 34).c_str(), s.rss, s.referenced, s.pss, s.shared_clean,
                      s.private_clean, s.private_dirty, s.size, s.mappings);
        out << text;
    };
    for (const auto& [name, s] : sorted)
        if (s.rss > 0) print(name, s);
    print("total", total);
    std::snprintf(text, sizeof text, "  threads: %ld\n", status_field_kb(pid, "Threads"));
    out << text;
    return out.str();
}

constexpr std::size_t deck_keys = 32;

// The summary a web app pushes, as the host echoes it; `round` changes the numbers.
boost::json::value deck_settings(int round) {
    using boost::json::object;
    return object{
        {"vault", object{{"vault", 500 + round % 100},
                         {"glimmer", 250000},
                         {"shards", 1234},
                         {"brightDust", 56789}}},
        {"postmaster", object{{"total", round % 22},
                              {"ascendantShards", 3},
                              {"enhancementPrisms", 7},
                              {"spoils", 12}}},
        {"maxPower", object{{"total", "1810"}, {"base", "1800"}, {"artifact", round % 30}}},
        {"metrics", object{{"vanguard", 1234},
                           {"gambit", 56},
                           {"crucible", 7890},
                           {"trials", 12},
                           {"ironBanner", 345},
                           {"gunsmith", 67},
                           {"triumphs", 8901},
                           {"triumphsActive", 23},
                           {"battlePass", 45}}},
    };
}

// A key's context: `kind` followed by the number.
std::string key_name(char kind, int i) {
    std::string name(1, kind);
    name += std::to_string(i);
    return name;
}

// Shows 32 display keys of mixed kinds: eight each of vault, postmaster, power and metrics,
// with their different settings.
void show_deck(FakeHost& host) {
    const char* vault_items[] = {"vault", "glimmer", "dust", "brightDust", "shards"};
    const char* postmaster_items[] = {"", "spoils", "ascendantShards", "enhancementPrisms"};
    const char* power_types[] = {"all", "total", "base", "artifact"};
    const char* metrics[] = {"vanguard",   "gambit",         "crucible", "trials",
                             "ironBanner", "triumphsActive", "gunsmith", "triumphs"};
    for (int i = 0; i < 8; ++i) {
        const auto n = static_cast<std::size_t>(i);
        host.send(host_event::will_appear("com.vorn.streamdeck.vault", key_name('V', i),
                                          boost::json::object{{"item", vault_items[n % 5]}}));
        host.send(host_event::will_appear(
            "com.vorn.streamdeck.postmaster", key_name('P', i),
            boost::json::object{{"postmasterItem", postmaster_items[n % 4]},
                                {"style", i % 2 ? "count" : "percentage"}}));
        host.send(host_event::will_appear("com.vorn.streamdeck.power", key_name('W', i),
                                          boost::json::object{{"powerType", power_types[n % 4]}}));
        host.send(host_event::will_appear("com.vorn.streamdeck.metrics", key_name('M', i),
                                          boost::json::object{{"metric", metrics[n]}}));
    }
}

// Waits for `n` setImage frames; false on a timeout.
bool take_images(FakeHost& host, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (!host.wait_for_event("setImage")) return false;
    }
    return true;
}

// The plugin executable of a build run as the host runs it: in its plugin folder, with the host
// arguments and the companion port `companion` (a free one by default); killed when destroyed.
std::unique_ptr<Process> start_plugin(const std::filesystem::path& exe, unsigned short port,
                                      unsigned short companion = plugin::test::free_port()) {
    return std::make_unique<Process>(
        exe, PluginProcess::host_args(port),
        plugin::test::Environment{{"VORN_COMPANION_PORT", std::to_string(companion)}},
        exe.parent_path());
}

struct Options {
    int runs = 20;
    int idle_seconds = 10;
    int rounds = 1000;
    int quick_rounds = 1000;
    int flood_seconds = 10;
    bool spikes = true;
    bool smaps = false;
    bool starts_only = false;
};

// The figures of one build; negative where not measured.
struct Figures {
    std::vector<double> start_ms;
    std::vector<double> rss_start_kb;
    double key_us = -1, key_cpu_us = -1, key_url_bytes = -1, tile_us = -1, tile_cpu_us = -1;
    double redraw_ms = -1, redraw_p90_ms = -1, redraw_cpu_ms = -1, redraw_system_ms = -1;
    long rss_drawn_kb = -1, rss_100_kb = -1, rss_rounds_kb = -1;
    long hwm_quick_kb = -1, rss_quick_kb = -1;
    std::size_t quick_images = 0;
    double idle_cpu_s = -1;
    long idle_switches = -1;
    std::string smaps_start, smaps_drawn, smaps_quick;
    plugin::bench::FloodFigures flood;
    plugin::bench::SpikeFigures spikes;
};

// One start: time to the registration frame, and resident memory once the plugin has settled.
bool measure_start(const std::filesystem::path& exe, bool smaps, Figures& f) {
    FakeHost host;
    const auto t0 = Clock::now();
    const auto plugin = start_plugin(exe, host.port());
    if (!host.next_frame()) {
        std::cerr << exe << ": no registration frame\n";
        return false;
    }
    f.start_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    host.send(host_event::did_receive_global_settings(boost::json::object{}));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    f.rss_start_kb.push_back(static_cast<double>(status_field_kb(plugin->pid(), "VmRSS")));
    if (smaps && f.smaps_start.empty()) f.smaps_start = smaps_breakdown(plugin->pid());
    host.close();
    return true;
}

// The median wall and CPU microseconds of a benchmark of key_imagery_bench and a counter.
void measure_imagery(const std::filesystem::path& bench, Figures& f) {
    if (!std::filesystem::exists(bench)) return;
    const auto out = std::filesystem::temp_directory_path() /
                     ("vorn_imagery_" + std::to_string(::getpid()) + ".json");
    const std::string command = bench.string() +
                                " --benchmark_filter='BM_(DisplayKey|ItemTile)$'"
                                " --benchmark_repetitions=7 --benchmark_report_aggregates_only=true"
                                " --benchmark_format=json > " +
                                out.string() + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) return;
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(out);
    boost::system::error_code ec;
    const auto doc = boost::json::parse(text, ec);
    if (ec || !doc.is_object()) return;
    for (const auto& b : doc.at("benchmarks").as_array()) {
        const auto& o = b.as_object();
        if (o.at("aggregate_name").as_string() != "median") continue;
        const std::string name(o.at("run_name").as_string());
        const double real = o.at("real_time").to_number<double>() / 1000.0;
        const double cpu = o.at("cpu_time").to_number<double>() / 1000.0;
        if (name == "BM_DisplayKey") {
            f.key_us = real;
            f.key_cpu_us = cpu;
            if (const auto* bytes = o.if_contains("url_bytes"))
                f.key_url_bytes = bytes->to_number<double>();
        } else if (name == "BM_ItemTile") {
            f.tile_us = real;
            f.tile_cpu_us = cpu;
        }
    }
}

// Shows the deck and waits until every key is drawn once and the frames have stopped.
bool draw_deck(FakeHost& host) {
    show_deck(host);
    host.send(host_event::did_receive_global_settings(deck_settings(0)));
    // A key that appears while the first settings are merged may be drawn twice: wait for
    // every key once, then let the rest of the frames go.
    std::set<std::string> drawn;
    while (drawn.size() < deck_keys) {
        auto frame = host.wait_for_event("setImage");
        if (!frame) {
            std::cerr << "the deck was not drawn\n";
            return false;
        }
        drawn.insert(std::string(frame->at("context").as_string()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    while (host.next_frame(std::chrono::milliseconds(50))) {
    }
    return true;
}

// One build's plugin showing the deck to a fake host of its own, with a web app connected: the
// rounds stand for the updates a web app pushes, so the keys show live figures.
struct Deck {
    FakeHost host;
    const unsigned short companion_port = plugin::test::free_port();
    std::unique_ptr<plugin::test::FakeWebApp> web_app;
    std::unique_ptr<Process> plugin;
    std::vector<double> redraw_ms;
    CpuTime cpu_before;
};

// Starts the plugin and draws its deck.
bool open_deck(const std::filesystem::path& exe, const Options& options, Deck& deck, Figures& f) {
    deck.plugin = start_plugin(exe, deck.host.port(), deck.companion_port);
    deck.host.next_frame();
    if (!draw_deck(deck.host)) return false;
    // The keys are drawn again, live, once the web app's connection is registered. A build
    // that marks no key while the web app is away (one compared with this) draws nothing then:
    // after a second without an image the deck is taken as it is.
    deck.web_app = std::make_unique<plugin::test::FakeWebApp>(deck.companion_port);
    if (!deck.web_app->connect()) {
        std::cerr << "the web app did not connect\n";
        return false;
    }
    for (std::size_t i = 0; i < deck_keys; ++i) {
        if (!deck.host.wait_for_event("setImage", std::nullopt, std::chrono::seconds(1))) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    while (deck.host.next_frame(std::chrono::milliseconds(50))) {
    }
    f.rss_drawn_kb = status_field_kb(deck.plugin->pid(), "VmRSS");
    if (options.smaps) f.smaps_drawn = smaps_breakdown(deck.plugin->pid());
    deck.cpu_before = cpu_time(deck.plugin->pid());
    return true;
}

// One paced redraw of the deck, timed from the event sent to the last image received.
bool paced_round(Deck& deck, int r, const Options& options, Figures& f) {
    const auto t0 = Clock::now();
    deck.host.send(host_event::did_receive_global_settings(deck_settings(r)));
    if (!take_images(deck.host, deck_keys)) {
        std::cerr << "round " << r << ": not every key was redrawn\n";
        return false;
    }
    deck.redraw_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (r == std::min(100, options.rounds))
        f.rss_100_kb = status_field_kb(deck.plugin->pid(), "VmRSS");
    return true;
}

// After the paced rounds: their figures, then quick rounds sent without waiting, then idle.
void finish_deck(Deck& deck, const Options& options, Figures& f) {
    const int pid = deck.plugin->pid();
    // The plugin's own CPU per round: what a loaded machine inflates least.
    if (options.rounds > 0) {
        const CpuTime cpu_after = cpu_time(pid);
        f.redraw_cpu_ms = (cpu_after.total() - deck.cpu_before.total()) * 1000.0 / options.rounds;
        f.redraw_system_ms = (cpu_after.system - deck.cpu_before.system) * 1000.0 / options.rounds;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    f.rss_rounds_kb = status_field_kb(pid, "VmRSS");
    if (!deck.redraw_ms.empty()) {
        auto sorted = deck.redraw_ms;
        std::sort(sorted.begin(), sorted.end());
        f.redraw_ms = median(deck.redraw_ms);
        f.redraw_p90_ms = sorted[sorted.size() * 9 / 10];
    }

    // Quick rounds: every event sent at once; the plugin keeps up or lets unsent images of a key
    // be replaced by newer ones.
    for (int r = 1; r <= options.quick_rounds; ++r)
        deck.host.send(host_event::did_receive_global_settings(deck_settings(options.rounds + r)));
    while (auto frame = deck.host.next_frame(std::chrono::milliseconds(1000)))
        if (frame->find("\"setImage\"") != std::string::npos) ++f.quick_images;
    f.hwm_quick_kb = status_field_kb(pid, "VmHWM");
    f.rss_quick_kb = status_field_kb(pid, "VmRSS");
    if (options.smaps) f.smaps_quick = smaps_breakdown(pid);

    if (options.idle_seconds > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double cpu0 = cpu_seconds(pid);
        const long switches0 = context_switches(pid);
        std::this_thread::sleep_for(std::chrono::seconds(options.idle_seconds));
        f.idle_cpu_s = cpu_seconds(pid) - cpu0;
        f.idle_switches = context_switches(pid) - switches0;
    }
    deck.host.close();
}

std::string cell(double v, const char* format) {
    if (v < 0) return "-";
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

void row(const std::string& figure, const std::vector<std::string>& cells) {
    std::printf("%-58s", figure.c_str());
    for (const auto& c : cells) std::printf(" %22s", c.c_str());
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::vector<std::filesystem::path> builds{PluginProcess::executable()};
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        if (opt == "--smaps") {
            options.smaps = true;
            continue;
        }
        if (opt == "--starts-only") {
            options.starts_only = true;
            continue;
        }
        if (i + 1 == argc) break;
        ++i;
        if (opt == "--runs") options.runs = std::atoi(argv[i]);
        if (opt == "--idle-seconds") options.idle_seconds = std::atoi(argv[i]);
        if (opt == "--rounds") options.rounds = std::atoi(argv[i]);
        if (opt == "--quick-rounds") options.quick_rounds = std::atoi(argv[i]);
        if (opt == "--flood-seconds") options.flood_seconds = std::atoi(argv[i]);
        if (opt == "--spikes") options.spikes = std::atoi(argv[i]) != 0;
        if (opt == "--compare") builds.push_back(std::filesystem::absolute(argv[i]));
    }
    std::vector<Figures> figures(builds.size());

    // The imagery benchmark of each build lives in the bench folder beside its plugin folder.
    for (std::size_t b = 0; !options.starts_only && b < builds.size(); ++b)
        measure_imagery(builds[b].parent_path().parent_path() / "bench" / "key_imagery_bench",
                        figures[b]);
    // Start runs interleaved, so that both builds see the same machine load.
    for (int r = 0; r < options.runs; ++r)
        for (std::size_t b = 0; b < builds.size(); ++b)
            if (!measure_start(builds[b], options.smaps, figures[b])) return 1;
    if (options.starts_only) {
        for (std::size_t b = 0; b < builds.size(); ++b)
            std::printf("%s: start to registration frame %.2f ms, resident memory %.0f KiB\n",
                        b == 0 ? "this build" : "compared", median(figures[b].start_ms),
                        median(figures[b].rss_start_kb));
        return 0;
    }
    // The decks of all builds shown at once and their paced rounds taken in turn, so that no
    // build is measured on a machine warmer or busier than the others.
    std::vector<std::unique_ptr<Deck>> decks;
    for (std::size_t b = 0; b < builds.size(); ++b) {
        decks.push_back(std::make_unique<Deck>());
        if (!open_deck(builds[b], options, *decks[b], figures[b])) return 1;
    }
    for (int r = 1; r <= options.rounds; ++r)
        for (std::size_t b = 0; b < builds.size(); ++b)
            if (!paced_round(*decks[b], r, options, figures[b])) return 1;
    for (std::size_t b = 0; b < builds.size(); ++b) finish_deck(*decks[b], options, figures[b]);
    decks.clear();
    for (std::size_t b = 0; options.flood_seconds > 0 && b < builds.size(); ++b) {
        // A compared build's counted copy lies in its bench/ folder, beside its plugin folder.
        std::filesystem::path counted(VORN_COUNTED_PLUGIN);
        if (b > 0) {
            counted = builds[b].parent_path().parent_path() / "bench" / counted.filename();
            if (!std::filesystem::exists(counted)) counted.clear();
        }
        figures[b].flood = plugin::bench::measure_flood(
            builds[b], counted, std::chrono::seconds(options.flood_seconds), VORN_DECODE_COUNTER);
    }

    for (std::size_t b = 0; options.spikes && b < builds.size(); ++b)
        figures[b].spikes = plugin::bench::measure_spikes(builds[b]);

    std::vector<std::string> names{"this build"};
    if (builds.size() > 1) names.push_back("compared");
    row("figure (medians)", names);
    auto each = [&](const std::string& figure,
                    const std::function<std::string(const Figures&)>& f) {
        std::vector<std::string> cells;
        for (const auto& fig : figures) cells.push_back(f(fig));
        row(figure, cells);
    };
    each("display key compose + PNG + data URL: wall / CPU us", [](const Figures& f) {
        return cell(f.key_us, "%.0f") + " / " + cell(f.key_cpu_us, "%.0f");
    });
    each("display key data URL bytes",
         [](const Figures& f) { return cell(f.key_url_bytes, "%.0f"); });
    each("item tile, grey with overlay and badge: wall / CPU us", [](const Figures& f) {
        return cell(f.tile_us, "%.0f") + " / " + cell(f.tile_cpu_us, "%.0f");
    });
    each("32 keys redrawn after didReceiveGlobalSettings ms (p90)", [](const Figures& f) {
        return cell(f.redraw_ms, "%.2f") + " (" + cell(f.redraw_p90_ms, "%.2f") + ")";
    });
    each("32 keys redrawn: the plugin's CPU ms per round (system)", [](const Figures& f) {
        return cell(f.redraw_cpu_ms, "%.2f") + " (" + cell(f.redraw_system_ms, "%.2f") + ")";
    });
    each("start to registration frame ms (min)", [](const Figures& f) {
        return cell(median(f.start_ms), "%.2f") + " (" +
               cell(*std::min_element(f.start_ms.begin(), f.start_ms.end()), "%.2f") + ")";
    });
    each("resident memory after start KiB",
         [](const Figures& f) { return cell(median(f.rss_start_kb), "%.0f"); });
    each("resident memory with 32 keys drawn KiB",
         [](const Figures& f) { return cell(static_cast<double>(f.rss_drawn_kb), "%.0f"); });
    each("resident after 100 / all paced rounds KiB", [](const Figures& f) {
        return cell(static_cast<double>(f.rss_100_kb), "%.0f") + " / " +
               cell(static_cast<double>(f.rss_rounds_kb), "%.0f");
    });
    each("high-water mark, quick rounds KiB (resident after)", [](const Figures& f) {
        return cell(static_cast<double>(f.hwm_quick_kb), "%.0f") + " (" +
               cell(static_cast<double>(f.rss_quick_kb), "%.0f") + ")";
    });
    each("setImage frames received for the quick rounds",
         [](const Figures& f) { return std::to_string(f.quick_images); });
    each("idle with keys shown: CPU s / context switches", [](const Figures& f) {
        return cell(f.idle_cpu_s, "%.3f") + " / " +
               cell(static_cast<double>(f.idle_switches), "%.0f");
    });
    if (options.flood_seconds > 0) {
        each("flood: updates sent / echoes of the host", [](const Figures& f) {
            return f.flood.ok
                       ? std::to_string(f.flood.updates) + " / " + std::to_string(f.flood.echoes)
                       : "-";
        });
        each("flood: item tiles composed per item key per update", [](const Figures& f) {
            return f.flood.ok ? cell(f.flood.compositions_per_item_key_update, "%.4f") : "-";
        });
        each("flood: setImage received per key per update", [](const Figures& f) {
            return f.flood.ok ? cell(f.flood.images_per_key_update, "%.4f") : "-";
        });
        each("flood: the plugin's CPU ms per update", [](const Figures& f) {
            return f.flood.ok ? cell(f.flood.cpu_ms_per_update, "%.3f") : "-";
        });
        each("flood: high-water mark KiB (before the flood)", [](const Figures& f) {
            return f.flood.ok ? cell(static_cast<double>(f.flood.hwm_kb), "%.0f") + " (" +
                                    cell(static_cast<double>(f.flood.hwm_before_kb), "%.0f") + ")"
                              : "-";
        });
    }
    if (options.spikes && !figures.front().spikes.spikes.empty()) {
        const auto& first = figures.front().spikes.spikes;
        for (std::size_t i = 0; i < first.size(); ++i) {
            each("spike " + first[i].name + ": before / peak / after KiB",
                 [i](const Figures& f) -> std::string {
                     if (!f.spikes.ok || i >= f.spikes.spikes.size()) return "-";
                     const auto& s = f.spikes.spikes[i];
                     return std::to_string(s.before_kb) + " / " + std::to_string(s.peak_kb) +
                            " / " + std::to_string(s.after_kb);
                 });
        }
    }
    for (std::size_t b = 0; options.smaps && b < builds.size(); ++b) {
        std::printf("\n%s: resident memory by mapping\n", b == 0 ? "this build" : "compared");
        std::printf(" after start\n%s", figures[b].smaps_start.c_str());
        std::printf(" with 32 keys drawn\n%s", figures[b].smaps_drawn.c_str());
        std::printf(" after the quick rounds\n%s", figures[b].smaps_quick.c_str());
    }
    std::printf(
        "(%d starts, %d paced rounds, %d quick rounds, %d s idle, %d s flood, %u threads; load "
        "average %s)\n",
        options.runs, options.rounds, options.quick_rounds, options.idle_seconds,
        options.flood_seconds,
        [] {
            const char* threads = std::getenv("VORN_THREADS");
            return threads && *threads ? static_cast<unsigned>(std::atoi(threads))
                                       : std::thread::hardware_concurrency();
        }(),
        [] {
            std::ifstream in("/proc/loadavg");
            std::string a, b, c;
            in >> a >> b >> c;
            static std::string text;
            text = a + " " + b + " " + c;
            return text.c_str();
        }());
    return 0;
}
