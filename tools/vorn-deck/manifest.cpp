/*
 * Builds a PluginManifest from JSON, strict about the members it cannot do without and lenient
 * about the rest. read_manifest merges the platform's file over the base file while both are still
 * JSON, so manifest_from sees one document and checks only the merged result. The image files are
 * looked up last, since they need the folder; parse_manifest has none and leaves the folder and
 * the found file names empty. Bad input ends in std::runtime_error, and no partly filled manifest
 * is returned.
 */
#include "manifest.hpp"

#include <algorithm>
#include <boost/json/parse.hpp>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vorn_deck {
namespace json = boost::json;

namespace {

// A member of another type counts as absent, so "Name": 5 takes the caller's fallback just as a
// missing Name does. An empty string counts as present and is returned.
std::optional<std::string> text_of(const json::object& object, std::string_view key) {
    const json::value* value = object.if_contains(key);
    if (!value || !value->is_string()) return std::nullopt;
    return std::string(value->get_string());
}

std::string required_text(const json::object& object, std::string_view key,
                          const std::string& where) {
    auto value = text_of(object, key);
    if (!value || value->empty()) {
        throw std::runtime_error("manifest: " + where + " has no " + std::string(key));
    }
    return *value;
}

// Only a JSON true counts; the string "true" or the number 1 reads as false.
bool flag_of(const json::object& object, std::string_view key) {
    const json::value* value = object.if_contains(key);
    return value && value->is_bool() && value->get_bool();
}

// RFC 7386: members of the patch replace those of the target, objects merge member by member,
// null removes.
void merge_patch(json::value& target, const json::value& patch) {
    // Arrays are replaced whole, not merged by element: a platform file with its own Actions must
    // list all of them.
    if (!patch.is_object()) {
        target = patch;
        return;
    }
    if (!target.is_object()) target = json::object{};
    json::object& object = target.get_object();
    for (const auto& [key, value] : patch.get_object()) {
        if (value.is_null()) {
            object.erase(key);
        } else {
            // operator[] inserts a null for a new key, which the call then overwrites or turns
            // into an object. Target {"A":{"x":1,"y":2}} with patch {"A":{"x":null,"z":3}} becomes
            // {"A":{"y":2,"z":3}}.
            merge_patch(object[key], value);
        }
    }
}

#if defined(__APPLE__)
constexpr const char* platform_manifest = "manifest.macos.json";
constexpr const char* platform_code_path = "CodePathMac";
#elif defined(_WIN32)
constexpr const char* platform_manifest = "manifest.windows.json";
constexpr const char* platform_code_path = "CodePathWin";
#else
constexpr const char* platform_manifest = "manifest.linux.json";
constexpr const char* platform_code_path = "CodePathLin";
#endif

json::value parse_json(std::string_view text, const std::string& what) {
    // A file saved with a byte-order mark is still read, as hosts do.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    boost::system::error_code ec;
    json::value value = json::parse(text, ec);
    // The object check here is what allows manifest_from to call get_object unchecked; merge_patch
    // keeps it true, as merging one object into another yields an object.
    if (ec || !value.is_object()) throw std::runtime_error(what + ": not a JSON object");
    return value;
}

std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The host's names of the trigger descriptions, by the manifest's.
constexpr std::pair<const char*, const char*> trigger_names[] = {
    {"Rotate", "rotate"}, {"Push", "push"}, {"Touch", "touch"}, {"LongTouch", "longTouch"}};

// A missing or malformed block is no error: the encoder then has the default layout and no
// pictures or triggers.
EncoderBlock read_encoder(const json::object& action) {
    EncoderBlock encoder;
    const json::value* block = action.if_contains("Encoder");
    const json::object* members = block ? block->if_object() : nullptr;
    if (!members) return encoder;
    if (auto layout = text_of(*members, "layout"); layout && !layout->empty()) {
        encoder.layout = *layout;
    }
    encoder.icon = text_of(*members, "Icon").value_or("");
    encoder.background = text_of(*members, "background").value_or("");
    const json::value* triggers = members->if_contains("TriggerDescription");
    if (const json::object* given = triggers ? triggers->if_object() : nullptr) {
        for (const auto& [manifest_name, host_name] : trigger_names) {
            if (auto text = text_of(*given, manifest_name)) encoder.triggers[host_name] = *text;
        }
    }
    return encoder;
}

ManifestAction read_action(const json::object& object) {
    ManifestAction action;
    action.uuid = required_text(object, "UUID", "an action");
    action.name = text_of(object, "Name").value_or(action.uuid);
    action.icon = text_of(object, "Icon").value_or("");
    action.tooltip = text_of(object, "Tooltip").value_or("");
    // Left unset when absent, which is how inspector_of knows to fall back to the plugin-wide
    // page.
    action.property_inspector = text_of(object, "PropertyInspectorPath");
    action.disable_automatic_states = flag_of(object, "DisableAutomaticStates");
    // Without a list of controllers an action goes on keys, as hosts read it.
    const json::value* controllers = object.if_contains("Controllers");
    const json::array* list = controllers ? controllers->if_array() : nullptr;
    if (list && !list->empty()) {
        const auto names = [&](std::string_view name) {
            return std::any_of(list->begin(), list->end(), [&](const json::value& v) {
                return v.is_string() && v.get_string() == name;
            });
        };
        // ["Encoder"] gives on_keys false and an encoder, ["Keypad", "Encoder"] gives both. The
        // comparison is case-sensitive, and an Encoder block is ignored unless the list names that
        // controller.
        action.on_keys = names("Keypad");
        if (names("Encoder")) action.encoder = read_encoder(object);
    }
    const json::value* states = object.if_contains("States");
    if (!states || !states->is_array() || states->get_array().empty()) {
        throw std::runtime_error("manifest: action " + action.uuid + " has no States");
    }
    for (const json::value& state : states->get_array()) {
        const json::object* s = state.if_object();
        if (!s) throw std::runtime_error("manifest: action " + action.uuid + " has a bad state");
        action.states.push_back({text_of(*s, "Image").value_or(""), text_of(*s, "Title"), {}});
    }
    return action;
}

}  // namespace

// Returns the first match, or nullptr. The pointer leads into actions, so it must not be used once
// the manifest is gone or that vector has changed.
const ManifestAction* PluginManifest::find(std::string_view action_uuid) const {
    for (const auto& action : actions) {
        if (action.uuid == action_uuid) return &action;
    }
    return nullptr;
}

std::optional<std::string> PluginManifest::inspector_of(const ManifestAction& action) const {
    return action.property_inspector ? action.property_inspector : property_inspector;
}

PluginManifest parse_manifest(std::string_view text) {
    return manifest_from(parse_json(text, "manifest"));
}

PluginManifest manifest_from(const json::value& value) {
    const json::object& object = value.get_object();
    PluginManifest manifest;
    manifest.uuid = required_text(object, "UUID", "the plugin");
    manifest.name = text_of(object, "Name").value_or(manifest.uuid);
    manifest.version = text_of(object, "Version").value_or("0.0.0.0");
    // The argument of value_or is evaluated whether or not it is used, so a manifest with only the
    // platform's path still throws for the missing CodePath.
    manifest.code_path = text_of(object, platform_code_path)
                             .value_or(required_text(object, "CodePath", "the plugin"));
    manifest.property_inspector = text_of(object, "PropertyInspectorPath");
    const json::value* actions = object.if_contains("Actions");
    if (!actions || !actions->is_array()) throw std::runtime_error("manifest: no Actions");
    for (const json::value& action : actions->get_array()) {
        if (!action.is_object()) throw std::runtime_error("manifest: an action is not an object");
        manifest.actions.push_back(read_action(action.get_object()));
    }
    return manifest;
}

std::string find_image_file(const std::filesystem::path& folder, const std::string& image) {
    if (image.empty()) return {};
    for (const char* suffix : {"@2x.png", ".png", ".svg", ".gif"}) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(folder / (image + suffix), ec)) return image + suffix;
    }
    return {};
}

PluginManifest read_manifest(const std::filesystem::path& folder) {
    json::value merged = parse_json(read_text(folder / "manifest.json"), "manifest.json");
    std::error_code ec;
    // The platform's file may be missing, but one that exists must be readable and hold a JSON
    // object, or its error ends the whole read.
    if (std::filesystem::exists(folder / platform_manifest, ec)) {
        merge_patch(merged, parse_json(read_text(folder / platform_manifest), platform_manifest));
    }
    PluginManifest manifest = manifest_from(merged);
    manifest.folder = folder;
    for (auto& action : manifest.actions) {
        action.icon_file = find_image_file(folder, action.icon);
        if (action.encoder) {
            action.encoder->icon_file = find_image_file(folder, action.encoder->icon);
            action.encoder->background_file = find_image_file(folder, action.encoder->background);
        }
        for (auto& state : action.states) state.image_file = find_image_file(folder, state.image);
    }
    return manifest;
}

}  // namespace vorn_deck
