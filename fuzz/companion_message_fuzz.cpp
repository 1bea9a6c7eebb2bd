// Companion message decoding and the strict JSON parse under it, on arbitrary text: never throws
// or crashes; the strict parse agrees with a plain parse except for refusing repeated member
// names and numbers beyond a double, and what it accepts can be written as JSON again; a decoded
// message carries the members of the text it came from.
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz_check.hpp"
#include "parse/strict_parse.hpp"
#include "vorn/messages.hpp"

namespace {

namespace json = boost::json;
using namespace plugin::vorn;
using plugin::parse::parse_strict;

bool is_text(const json::value& v, std::string_view text) {
    const json::string* s = v.if_string();
    return s && *s == text;
}

bool all_finite(const json::value& v) {
    if (const double* d = v.if_double()) return std::isfinite(*d);
    if (const json::array* a = v.if_array()) {
        for (const auto& e : *a) {
            if (!all_finite(e)) return false;
        }
    }
    if (const json::object* o = v.if_object()) {
        for (const auto& m : *o) {
            if (!all_finite(m.value())) return false;
        }
    }
    return true;
}

// The member `key` of `obj`, or null when absent: how records write unset members.
json::value member_or_null(const json::object& obj, std::string_view key) {
    const json::value* v = obj.if_contains(key);
    return v ? *v : json::value(nullptr);
}

// Every member of the record's settings form is the one the text gave, or null when absent; and
// a message made of the record again decodes to the same record.
void check_record(const json::object& record, const json::object& given, std::string_view type) {
    for (const auto& member : record)
        FUZZ_CHECK(member.value() == member_or_null(given, member.key()));

    const json::object again{
        {"action", "vorn:selection"},
        {"data", json::object{{"selectionType", type}, {"selection", record}}}};
    const auto decoded = decode_message(json::serialize(again));
    FUZZ_CHECK(decoded && std::holds_alternative<SelectionMessageData>(*decoded));
    const auto& selection = std::get<SelectionMessageData>(*decoded).data;
    if (const auto* item = std::get_if<SelectionItemData>(&selection)) {
        FUZZ_CHECK(type == "item" && to_json(item->selection) == record);
    } else {
        FUZZ_CHECK(type == "loadout" &&
                   to_json(std::get<SelectionLoadoutData>(selection).selection) == record);
    }
}

void check_message(const FromVornMessage& message, const json::object& obj) {
    const json::value& action = obj.at("action");
    const json::object* data = obj.contains("data") ? obj.at("data").if_object() : nullptr;
    if (std::holds_alternative<EmptyMessage>(message)) {
        FUZZ_CHECK(is_text(action, "authorization:reset"));
        return;
    }
    FUZZ_CHECK(data);
    if (const auto* update = std::get_if<UpdateMessage>(&message)) {
        FUZZ_CHECK(is_text(action, "vorn:update") && update->data == *data);
    } else if (const auto* item = std::get_if<ItemUpdate>(&message)) {
        FUZZ_CHECK(is_text(action, "vorn:item-update"));
        FUZZ_CHECK(is_text(data->at("context"), item->data.context));
        FUZZ_CHECK(data->at("equipped") == json::value(item->data.equipped));
        FUZZ_CHECK(member_or_null(*data, "element") ==
                   (item->data.element ? json::value(*item->data.element) : json::value()));
    } else if (const auto* auth = std::get_if<AuthorizationMessage>(&message)) {
        FUZZ_CHECK(is_text(action, "authorization:confirm") &&
                   is_text(data->at("token"), auth->data.token));
    } else {
        FUZZ_CHECK(is_text(action, "vorn:selection"));
        const json::object& given = data->at("selection").as_object();
        const auto& selection = std::get<SelectionMessageData>(message).data;
        if (const auto* picked = std::get_if<SelectionItemData>(&selection)) {
            check_record(to_json(picked->selection), given, "item");
        } else {
            check_record(to_json(std::get<SelectionLoadoutData>(selection).selection), given,
                         "loadout");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const auto strict = parse_strict(text);
    boost::system::error_code ec;
    const json::value plain = json::parse(text, ec);
    if (strict) {
        // What is accepted is what a plain parse reads, and it can be written out again as JSON
        // (a number read as infinity or NaN cannot). Read back, a double may differ in its last
        // bits: Boost.JSON's default number parsing is not exact.
        FUZZ_CHECK(!ec && plain == *strict);
        (void)json::parse(json::serialize(*strict), ec);
        FUZZ_CHECK(!ec);
    } else if (!ec && all_finite(plain)) {
        // Refused for a repeated name: the same value written out again has none.
        const auto rewritten = parse_strict(json::serialize(plain));
        FUZZ_CHECK(rewritten.has_value());
    }

    const auto message = decode_message(text);
    const json::object* obj = strict ? strict->if_object() : nullptr;
    const json::value* action = obj ? obj->if_contains("action") : nullptr;
    if (action && is_text(*action, "authorization:reset")) FUZZ_CHECK(message.has_value());
    if (!message) return 0;
    FUZZ_CHECK(obj && action);
    check_message(*message, *obj);
    return 0;
}
