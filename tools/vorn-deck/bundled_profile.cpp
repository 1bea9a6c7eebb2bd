#include "bundled_profile.hpp"

#include <boost/json/parse.hpp>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vorn_deck {
namespace json = boost::json;

namespace {

[[noreturn]] void fail(const std::string& message) {
    throw std::runtime_error(message);
}

// The little-endian number of `size` bytes at `offset`; fails past the end.
std::uint32_t number_at(std::string_view bytes, std::size_t offset, int size) {
    if (offset > bytes.size() || bytes.size() - offset < static_cast<std::size_t>(size)) {
        fail("zip: truncated");
    }
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value =
            value << 8 | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
    }
    return value;
}

std::string_view slice(std::string_view bytes, std::size_t offset, std::size_t size) {
    if (offset > bytes.size() || bytes.size() - offset < size) fail("zip: truncated");
    return bytes.substr(offset, size);
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), {}};
}

json::object parse_object(std::string_view text, const std::string& where) {
    boost::system::error_code ec;
    json::value value = json::parse(text, ec);
    if (ec || !value.is_object()) fail(where + " is not a JSON object");
    return std::move(value.get_object());
}

const json::object& object_at(const json::object& object, std::string_view key,
                              const std::string& where) {
    const json::value* value = object.if_contains(key);
    if (!value || !value->is_object()) fail(where + " has no object " + std::string(key));
    return value->get_object();
}

std::string text_at(const json::object& object, std::string_view key, const std::string& where) {
    const json::value* value = object.if_contains(key);
    if (!value || !value->is_string()) fail(where + " has no text " + std::string(key));
    return std::string(value->get_string());
}

// "column,row" as two numbers.
bool read_position(std::string_view text, int& column, int& row) {
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) return false;
    const auto whole = [](std::string_view part, int& out) {
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), out);
        return ec == std::errc{} && end == part.data() + part.size() && out >= 0;
    };
    return whole(text.substr(0, comma), column) && whole(text.substr(comma + 1), row);
}

}  // namespace

std::map<std::string, std::string, std::less<>> read_stored_zip(std::string_view bytes) {
    // The end of the central directory: its signature, searched from the end past a comment.
    constexpr std::uint32_t end_signature = 0x06054b50;
    if (bytes.size() < 22) fail("zip: truncated");
    std::size_t end = bytes.size() - 22;
    while (number_at(bytes, end, 4) != end_signature) {
        if (end == 0 || bytes.size() - end > 22 + 0xffff) fail("zip: no central directory");
        --end;
    }
    const std::uint32_t count = number_at(bytes, end + 10, 2);
    std::size_t entry = number_at(bytes, end + 16, 4);
    std::map<std::string, std::string, std::less<>> files;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (number_at(bytes, entry, 4) != 0x02014b50) fail("zip: broken central directory");
        const std::uint32_t method = number_at(bytes, entry + 10, 2);
        const std::uint32_t size = number_at(bytes, entry + 20, 4);
        const std::uint32_t name_length = number_at(bytes, entry + 28, 2);
        const std::uint32_t extra_length = number_at(bytes, entry + 30, 2);
        const std::uint32_t comment_length = number_at(bytes, entry + 32, 2);
        const std::size_t local = number_at(bytes, entry + 42, 4);
        const std::string name(slice(bytes, entry + 46, name_length));
        entry += 46 + name_length + extra_length + comment_length;
        if (method != 0) fail("zip: " + name + " is compressed");
        if (number_at(bytes, local, 4) != 0x04034b50) fail("zip: broken entry " + name);
        const std::size_t data =
            local + 30 + number_at(bytes, local + 26, 2) + number_at(bytes, local + 28, 2);
        if (name.ends_with('/')) continue;
        files.emplace(name, std::string(slice(bytes, data, size)));
    }
    return files;
}

std::string page_folder(std::string_view uuid) {
    constexpr std::string_view digits = "0123456789ABCDEFGHIJKLMNOPQRSTVW";
    std::string bits;
    for (char c : uuid) {
        if (c == '-') continue;
        int value = 0;
        if (c >= '0' && c <= '9') {
            value = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            value = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            value = c - 'A' + 10;
        } else {
            throw std::invalid_argument("not a UUID: " + std::string(uuid));
        }
        for (int bit = 3; bit >= 0; --bit) bits += (value >> bit & 1) ? '1' : '0';
    }
    if (bits.size() != 128) throw std::invalid_argument("not a UUID: " + std::string(uuid));
    bits += "00";
    std::string folder;
    for (std::size_t i = 0; i < bits.size(); i += 5) {
        folder += digits[static_cast<std::size_t>(std::stoi(bits.substr(i, 5), nullptr, 2))];
    }
    return folder + "Z";
}

BundledProfile read_bundled_profile(const std::filesystem::path& plugin_dir, int device_type) {
    const json::object manifest = parse_object(read_file(plugin_dir / "manifest.json"), "manifest");
    const json::value* listed = manifest.if_contains("Profiles");
    BundledProfile profile;
    if (listed && listed->is_array()) {
        for (const json::value& entry : listed->get_array()) {
            const json::object* object = entry.if_object();
            const json::value* type = object ? object->if_contains("DeviceType") : nullptr;
            if (type && type->is_int64() && type->get_int64() == device_type) {
                profile.name = text_at(*object, "Name", "a profile of the manifest");
            }
        }
    }
    if (profile.name.empty()) {
        fail("the plugin has no profile for devices of type " + std::to_string(device_type));
    }
    const auto files =
        read_stored_zip(read_file(plugin_dir / (profile.name + ".streamDeckProfile")));

    // One folder, PROFILE-UUID.sdProfile/, with the profile's manifest.
    std::string top;
    for (const auto& [name, data] : files) {
        const auto slash = name.find('/');
        if (slash == std::string::npos) fail(profile.name + ": " + name + " is outside its folder");
        if (top.empty()) top = name.substr(0, slash + 1);
        if (name.compare(0, top.size(), top) != 0) fail(profile.name + " holds two folders");
    }
    const auto read = [&](const std::string& name) -> const std::string& {
        const auto found = files.find(name);
        if (found == files.end()) fail(profile.name + " has no " + name);
        return found->second;
    };
    const json::object profile_manifest = parse_object(read(top + "manifest.json"), profile.name);
    profile.model = text_at(object_at(profile_manifest, "Device", profile.name), "Model",
                            profile.name + "'s Device");
    const std::string page =
        text_at(object_at(profile_manifest, "Pages", profile.name), "Current", profile.name);
    const std::string page_file = top + "Profiles/" + page_folder(page) + "/manifest.json";
    const json::object page_manifest = parse_object(read(page_file), page_file);

    const json::value* controllers = page_manifest.if_contains("Controllers");
    if (!controllers || !controllers->is_array()) fail(page_file + " has no Controllers");
    for (const json::value& value : controllers->get_array()) {
        const json::object* controller = value.if_object();
        if (!controller) fail(page_file + ": a controller is not an object");
        const std::string type = text_at(*controller, "Type", page_file);
        for (const auto& [position, placed] : object_at(*controller, "Actions", page_file)) {
            const std::string where = page_file + " " + type + " " + std::string(position);
            ProfileAction action;
            action.controller = type;
            if (!read_position(position, action.column, action.row)) fail(where + ": no place");
            const json::object* entry = placed.if_object();
            if (!entry) fail(where + " is not an object");
            action.action = text_at(*entry, "UUID", where);
            if (const json::value* settings = entry->if_contains("Settings")) {
                if (!settings->is_object()) fail(where + ": its Settings are no object");
                action.settings = settings->get_object();
            }
            profile.actions.push_back(std::move(action));
        }
    }
    return profile;
}

}  // namespace vorn_deck
