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
    PluginProcess(std::vector<std::string> args, std::map<std::string, std::string> env = {},
                  std::filesystem::path working_dir = {}, Streams streams = Streams::files);

    // The host's usual command line for a host listening on `port`.
    static std::vector<std::string> host_args(unsigned short port, std::string uuid = "PLUGIN-UUID",
                                              std::string register_event = "registerPlugin");

    // The executable and the plugin folder of this build.
    static std::filesystem::path executable();
    static std::filesystem::path plugin_dir();
};

// Makes `folder` a plugin folder of its own: links to every file of the built plugin folder but
// its icon cache, so that a plugin started there fills a cache of its own.
void link_plugin_folder(const std::filesystem::path& folder);

}  // namespace plugin::test
