#pragma once

#include <boost/json/object.hpp>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorn_deck {

// One state of an action as the manifest declares it: its image path without extension,
// relative to the plugin folder, and its title, if any.
struct ActionState {
    std::string image;
    std::optional<std::string> title;
    std::string image_file;  // the file found for `image`, with extension; empty if none
};

// What an action shows and offers on a dial: the manifest's `Encoder` block.
struct EncoderBlock {
    std::string layout = "$X1";  // a built-in layout or a layout file in the plugin folder
    std::string icon;            // without extension, relative to the plugin folder
    std::string icon_file;       // the file found for `icon`, with extension; empty if none
    std::string background;      // the segment's picture behind the layout, likewise
    std::string background_file;
    // What turning, pushing, a touch and a long touch do, by the host's names: rotate, push,
    // touch, longTouch.
    boost::json::object triggers;
};

// One action of the plugin's manifest, as far as the host needs it.
struct ManifestAction {
    std::string uuid;
    std::string name;
    std::string icon;       // without extension, relative to the plugin folder
    std::string icon_file;  // the file found for `icon`, with extension; empty if none
    std::string tooltip;
    std::vector<ActionState> states;                // one or two
    std::optional<std::string> property_inspector;  // relative path with extension
    bool disable_automatic_states = false;
    bool on_keys = true;                  // "Keypad" in Controllers (or no Controllers)
    std::optional<EncoderBlock> encoder;  // set when "Encoder" is in Controllers
};

// The plugin's manifest.json: identity, executable and actions.
struct PluginManifest {
    std::filesystem::path folder;  // where it was read from; empty for a manifest text
    std::string uuid;
    std::string name;
    std::string version;
    std::string code_path;
    std::optional<std::string> property_inspector;  // the plugin-wide page
    std::vector<ManifestAction> actions;

    const ManifestAction* find(std::string_view action_uuid) const;
    // The inspector page of an action: its own, else the plugin-wide one.
    std::optional<std::string> inspector_of(const ManifestAction& action) const;
};

// Reads `<folder>/manifest.json` with the platform's manifest (manifest.linux.json on Linux)
// merged over it as Linux hosts do, and finds the image files; the executable is the
// platform's code path (CodePathLin on Linux), else CodePath. Throws std::runtime_error
// naming what is wrong when a file cannot be read or the manifest lacks UUID, CodePath or an
// action's UUID and States.
PluginManifest read_manifest(const std::filesystem::path& folder);

// The same from the text of one manifest; image files are not looked for.
PluginManifest parse_manifest(std::string_view text);
PluginManifest manifest_from(const boost::json::value& manifest);

// The file a manifest image path without extension names in `folder`, as hosts find it: the
// high-resolution PNG, the PNG, then the SVG; empty when there is none.
std::string find_image_file(const std::filesystem::path& folder, const std::string& image);

}  // namespace vorn_deck
