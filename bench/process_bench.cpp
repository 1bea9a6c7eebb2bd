// Whole-process measurements of the built plugin, driven by the fake host:
//   start to registration frame, resident memory after start, CPU time and context switches
//   while idle. Run from the build folder: bench/process_bench [--runs N] [--idle-seconds S]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_host.hpp"
#include "support/plugin_process.hpp"

using plugin::test::FakeHost;
using plugin::test::PluginProcess;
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

// User plus system CPU time of the whole process, in seconds.
double cpu_seconds(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::vector<std::string> fields{std::istream_iterator<std::string>(rest), {}};
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (std::stod(fields[11]) + std::stod(fields[12])) / ticks;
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

}  // namespace

int main(int argc, char** argv) {
    int runs = 20;
    int idle_seconds = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--runs") runs = std::atoi(argv[i + 1]);
        if (opt == "--idle-seconds") idle_seconds = std::atoi(argv[i + 1]);
    }

    std::vector<double> start_ms;
    std::vector<double> rss_kb;
    for (int r = 0; r < runs; ++r) {
        FakeHost host;
        const auto t0 = Clock::now();
        PluginProcess plugin(PluginProcess::host_args(host.port()));
        if (!host.next_frame()) {
            std::cerr << "no registration frame\n";
            return 1;
        }
        start_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        host.send(host_event::did_receive_global_settings(boost::json::object{}));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        rss_kb.push_back(static_cast<double>(status_field_kb(plugin.pid(), "VmRSS")));
        host.close();
        plugin.wait_exit();
    }
    std::printf("start to registration frame: median %.2f ms (min %.2f, max %.2f, %d runs)\n",
                median(start_ms), *std::min_element(start_ms.begin(), start_ms.end()),
                *std::max_element(start_ms.begin(), start_ms.end()), runs);
    std::printf("resident memory after start: median %.0f kB\n", median(rss_kb));

    if (idle_seconds > 0) {
        FakeHost host;
        PluginProcess plugin(PluginProcess::host_args(host.port()));
        host.next_frame();
        host.send(host_event::did_receive_global_settings(boost::json::object{}));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double cpu0 = cpu_seconds(plugin.pid());
        const long switches0 = context_switches(plugin.pid());
        std::this_thread::sleep_for(std::chrono::seconds(idle_seconds));
        const double cpu1 = cpu_seconds(plugin.pid());
        const long switches1 = context_switches(plugin.pid());
        std::printf("idle %d s: CPU %.3f s, context switches %ld\n", idle_seconds, cpu1 - cpu0,
                    switches1 - switches0);
        host.close();
        plugin.wait_exit();
    }
    return 0;
}
