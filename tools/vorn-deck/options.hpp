#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorn_deck {

// The simulator's command line.
struct Options {
    std::filesystem::path plugin_dir;  // the plugin folder to run
    // The devices' first layouts, each naming its model: the built-in ones, then those given
    // (a later one replaces an earlier one of the same model).
    std::vector<std::filesystem::path> layouts;
    std::filesystem::path data_dir;     // everything the simulator writes goes here
    std::filesystem::path page_dir;     // the page's files
    std::filesystem::path kinds_file;   // the plugin's table of key kinds, which the page reads
    std::filesystem::path scripts_dir;  // the screenshot script
    std::filesystem::path tools_dir;    // where vorn-deck-open is
    unsigned short port = 0;            // the page's port; 0: the last run's if free, else any
    std::optional<std::filesystem::path> screenshot;
    std::string language = "en";  // the host's language (host_languages)
    std::string model = "xl";     // the device shown at start (device_models)
    bool reset = false;           // forget the stored deck and start from the layout
    bool help = false;
};

// Reads the arguments after the program name over the build's defaults; throws
// std::invalid_argument with a message for the user on an unknown option or a missing value.
Options parse_options(const std::vector<std::string>& args, Options defaults);

// The usage text.
std::string usage();

}  // namespace vorn_deck
