#pragma once

// Reading the JSON frames that reach the deck from the plugin, an inspector or a page, without
// throwing: a member of the wrong type reads as absent.
#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>
#include <optional>
#include <string_view>

namespace vorn_deck::frames {
namespace json = boost::json;

// A frame that is a JSON object with a text "event"; nothing otherwise.
inline std::optional<json::object> parse_command(std::string_view frame) {
    boost::system::error_code ec;
    json::value value = json::parse(frame, ec);
    if (ec || !value.is_object()) return std::nullopt;
    const json::value* event = value.get_object().if_contains("event");
    if (!event || !event->is_string()) return std::nullopt;
    return std::move(value.get_object());
}

// The text of a member; empty when absent or not a text.
inline std::string_view text_at(const json::object& object, std::string_view key) {
    const json::value* value = object.if_contains(key);
    return value && value->is_string() ? std::string_view(value->get_string()) : std::string_view{};
}

// A whole number member of moderate size.
inline std::optional<int> int_at(const json::object& object, std::string_view key) {
    const json::value* value = object.if_contains(key);
    if (!value || !value->is_int64()) return std::nullopt;
    const auto n = value->get_int64();
    if (n < -1'000'000 || n > 1'000'000) return std::nullopt;
    return static_cast<int>(n);
}

// An object member; null when absent or not an object.
inline const json::object* object_at(const json::object& object, std::string_view key) {
    const json::value* value = object.if_contains(key);
    return value ? value->if_object() : nullptr;
}

}  // namespace vorn_deck::frames
