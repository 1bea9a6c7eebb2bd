#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/process.hpp"

namespace plugin::test {

// The built plugin executable run as the host runs it: in the built plugin folder as working
// directory (unless another is given), with the given arguments and extra environment. Unless
// `env` names VORN_COMPANION_PORT, the process gets a free companion port of its own.
class PluginProcess : public Process {
public:
    PluginProcess(std::vector<std::string> args, Environment env = {},
                  std::filesystem::path working_dir = {}, Streams streams = Streams::files);

    // The host's usual command line for a host listening on `port`.
    static std::vector<std::string> host_args(unsigned short port, std::string uuid = "PLUGIN-UUID",
                                              std::string register_event = "registerPlugin");

    // The executable and the plugin folder under test: this build's, unless VORN_TEST_PLUGIN_EXE
    // and VORN_TEST_PLUGIN_DIR name others (the Windows build, run under Wine).
    static std::filesystem::path executable();
    static std::filesystem::path plugin_dir();
    // The program that runs the executable, with its arguments before the executable's path:
    // VORN_TEST_LAUNCHER split at spaces (Wine for the Windows build); empty when the executable
    // runs by itself.
    static std::vector<std::string> launcher();
    // Whether the plugin under test is the Windows build, run under Wine.
    static bool windows_build();
};

// Skips the current test, with its reason, when the plugin under test is the Windows build: for
// what cannot exist on Windows (a POSIX signal, a file mode).
#define VORN_SKIP_ON_WINDOWS_BUILD(reason)                    \
    do {                                                      \
        if (::plugin::test::PluginProcess::windows_build()) { \
            GTEST_SKIP() << "not on Windows: " << (reason);   \
        }                                                     \
    } while (false)

// Skips the current test, with its reason, unless the plugin under test is the Windows build: for
// what exists on Windows alone (its certificate store).
#define VORN_ONLY_ON_WINDOWS_BUILD(reason)                     \
    do {                                                       \
        if (!::plugin::test::PluginProcess::windows_build()) { \
            GTEST_SKIP() << "on Windows only: " << (reason);   \
        }                                                      \
    } while (false)

// `path` as a program of the Windows build under Wine names it: a Unix path on drive Z:.
std::string windows_path(const std::filesystem::path& path);

// Makes `folder` a plugin folder of its own: links to every file of the built plugin folder but
// its icon cache, so that a plugin started there fills a cache of its own.
void link_plugin_folder(const std::filesystem::path& folder);

}  // namespace plugin::test
