#pragma once

#include <boost/json/object.hpp>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vorn_deck {

// One action a bundled profile places: on the "Keypad" at a key's column and row, or on the
// "Encoder" at a dial's index (as column, row 0), with the settings the profile gives it.
struct ProfileAction {
    std::string controller;
    int column = 0;
    int row = 0;
    std::string action;
    boost::json::object settings;
};

// A bundled profile as the host imports it: its name in the manifest's "Profiles", the device
// model it names, and the actions of its current page.
struct BundledProfile {
    std::string name;
    std::string model;
    std::vector<ProfileAction> actions;
};

// The files of a zip whose entries are stored (not compressed), by name; folders are left out.
// Throws std::runtime_error naming the fault for anything else.
std::map<std::string, std::string, std::less<>> read_stored_zip(std::string_view bytes);

// The folder of the profile page `uuid` under a profile's Profiles/: the UUID's 128 bits read
// 5 at a time as the digits 0-9, A-T, V, W (the last 3 bits padded with zeros), then "Z".
// Throws std::invalid_argument for a text that is no UUID.
std::string page_folder(std::string_view uuid);

// The profile that the plugin in `plugin_dir` bundles for devices of the host's type
// `device_type`, read as the host reads it: the manifest's "Profiles" entry of that type, its
// NAME.streamDeckProfile, the profile's manifest and its current page. Throws
// std::runtime_error naming what is missing or wrong (no profile for the type among them).
BundledProfile read_bundled_profile(const std::filesystem::path& plugin_dir, int device_type);

}  // namespace vorn_deck
