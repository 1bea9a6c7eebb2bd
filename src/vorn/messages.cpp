/*
 * Turns one text frame into a typed message, and picked records back into JSON. decode_message
 * parses the text, reads "action" and hands the "data" object to the decoder for that action; a
 * selection goes one level deeper, by "selectionType". The decoders fill a local record through a
 * chain of && reads and return it only when the whole chain held, so a half-read record never gets
 * out.
 */
#include "vorn/messages.hpp"

#include <initializer_list>

#include "parse/json_fields.hpp"
#include "parse/strict_parse.hpp"

namespace plugin::vorn {
namespace json = boost::json;
using parse::or_null;
using parse::parse_strict;
using parse::read_optional;
using parse::read_required;

namespace {

// The member `key` of `obj` when it is an object.
json::object* object_member(json::object& obj, std::string_view key) {
    // `obj` is not const because decode_message moves the object found here into its result. The
    // pointer refers into `obj` and is good only as long as that lives.
    json::value* v = obj.if_contains(key);
    return v ? v->if_object() : nullptr;
}

// Whether every text is at most max_pick_text bytes long; unset ones are.
bool within_cap(std::initializer_list<const std::optional<std::string>*> optional_texts,
                std::initializer_list<const std::string*> texts = {}) {
    for (const auto* text : optional_texts) {
        // The first test skips unset optionals. A text of exactly 4096 bytes passes, one of 4097
        // fails the whole message.
        if (*text && (*text)->size() > max_pick_text) return false;
    }
    for (const auto* text : texts) {
        if (text->size() > max_pick_text) return false;
    }
    return true;
}

std::optional<SelectionItem> decode_item(const json::object& obj) {
    SelectionItem item;
    // within_cap has to stay last: && runs left to right, and it measures the fields that the
    // reads before it fill.
    if (read_required(obj, "item", item.item) && read_required(obj, "label", item.label) &&
        read_required(obj, "subtitle", item.subtitle) && read_optional(obj, "icon", item.icon) &&
        read_optional(obj, "element", item.element) &&
        read_optional(obj, "overlay", item.overlay) &&
        read_required(obj, "inventory", item.inventory) &&
        read_optional(obj, "isExotic", item.is_exotic) &&
        within_cap({&item.icon, &item.element, &item.overlay},
                   {&item.item, &item.label, &item.subtitle})) {
        return item;
    }
    return std::nullopt;
}

std::optional<SelectionLoadout> decode_loadout(const json::object& obj) {
    SelectionLoadout loadout;
    // A loadout's subtitle may be absent or null, unlike an item's, so it is measured among the
    // optional texts.
    if (read_required(obj, "loadout", loadout.loadout) &&
        read_required(obj, "label", loadout.label) &&
        read_optional(obj, "subtitle", loadout.subtitle) &&
        read_optional(obj, "icon", loadout.icon) &&
        read_optional(obj, "character", loadout.character) &&
        within_cap({&loadout.subtitle, &loadout.icon, &loadout.character},
                   {&loadout.loadout, &loadout.label})) {
        return loadout;
    }
    return std::nullopt;
}

std::optional<FromVornMessage> decode_selection(json::object& data) {
    std::string type;
    json::object* selection = object_member(data, "selection");
    // `selection` may be null up to here; this check comes before both places that dereference it.
    if (!read_required(data, "selectionType", type) || !selection) return std::nullopt;
    if (type == "item") {
        if (auto item = decode_item(*selection)) {
            return SelectionMessageData{SelectionItemData{std::move(*item)}};
        }
    } else if (type == "loadout") {
        if (auto loadout = decode_loadout(*selection)) {
            return SelectionMessageData{SelectionLoadoutData{std::move(*loadout)}};
        }
    }
    // Reached for an unknown type and also for a known one whose record did not decode.
    return std::nullopt;
}

std::optional<FromVornMessage> decode_item_update(const json::object& data) {
    ItemUpdateData update;
    // `equipped` must be present as a boolean; the false it starts with never stands in for a
    // missing member.
    if (read_required(data, "context", update.context) &&
        read_required(data, "equipped", update.equipped) &&
        read_optional(data, "element", update.element) &&
        within_cap({&update.element}, {&update.context})) {
        return ItemUpdate{std::move(update)};
    }
    return std::nullopt;
}

}  // namespace

std::optional<FromVornMessage> decode_message(std::string_view text) {
    // `doc` owns the parsed tree, and `obj` and `data` point into it, so it has to stay alive
    // until the function returns.
    auto doc = parse_strict(text);
    json::object* obj = doc ? doc->if_object() : nullptr;
    std::string action;
    if (!obj || !read_required(*obj, "action", action)) return std::nullopt;

    // Has to come before the "data" lookup, because this message carries none:
    // {"action":"authorization:reset"} is complete by itself.
    if (action == "authorization:reset") return EmptyMessage{};
    json::object* data = object_member(*obj, "data");
    if (!data) return std::nullopt;
    // The members are passed on unchecked. Moving them out of `doc` is fine because nothing reads
    // it afterwards.
    if (action == "vorn:update") return UpdateMessage{std::move(*data)};
    if (action == "vorn:item-update") return decode_item_update(*data);
    if (action == "vorn:selection") return decode_selection(*data);
    if (action == "authorization:confirm") {
        AuthorizationMessageData auth;
        if (read_required(*data, "token", auth.token)) return AuthorizationMessage{std::move(auth)};
    }
    return std::nullopt;
}

json::object to_json(const SelectionItem& item) {
    json::object obj;
    // Matches the eight members added below, so the object does not grow while it is filled; a new
    // member should raise it.
    obj.reserve(8);
    obj.emplace("item", item.item);
    obj.emplace("label", item.label);
    obj.emplace("subtitle", item.subtitle);
    // An unset member is written as null, not left out, so the object has the same members every
    // time, and read_optional takes the null back as unset.
    obj.emplace("icon", or_null(item.icon));
    obj.emplace("element", or_null(item.element));
    obj.emplace("overlay", or_null(item.overlay));
    obj.emplace("inventory", item.inventory);
    obj.emplace("isExotic", or_null(item.is_exotic));
    return obj;
}

json::object to_json(const SelectionLoadout& loadout) {
    json::object obj;
    // One slot for each of the five members below.
    obj.reserve(5);
    obj.emplace("loadout", loadout.loadout);
    obj.emplace("label", loadout.label);
    obj.emplace("subtitle", or_null(loadout.subtitle));
    obj.emplace("icon", or_null(loadout.icon));
    obj.emplace("character", or_null(loadout.character));
    return obj;
}

}  // namespace plugin::vorn
