#pragma once

#include <boost/json/object.hpp>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// The messages the web app sends over the companion link.
namespace plugin::vorn {

// "vorn:update": the web app's inventory summary, stored member by member in the global
// settings as it came.
struct UpdateMessage {
    boost::json::object data;
};

// The longest text a pick or an item update may carry in any of its members, in bytes. The
// server writes them into a key's settings, which the host keeps and sends back at every start
// and with every settings answer, and which every draw of the key reads: real ids, names and icon
// paths are tens of bytes, so 4 KiB leaves room for any of them while a web app cannot make a
// key's settings (and each setSettings frame) a megabyte large.
inline constexpr std::size_t max_pick_text = 4 * 1024;

// The item shown on one key has changed.
struct ItemUpdateData {
    std::string context;
    bool equipped = false;
    std::optional<std::string> element;
};

// "vorn:item-update".
struct ItemUpdate {
    ItemUpdateData data;
};

// An item picked in the web app; written back to a key's settings in this member order.
struct SelectionItem {
    std::string item;
    std::string label;
    std::string subtitle;
    std::optional<std::string> icon;
    std::optional<std::string> element;
    std::optional<std::string> overlay;
    bool inventory = false;
    std::optional<bool> is_exotic;
};

// A loadout picked in the web app; written back to a key's settings in this member order.
struct SelectionLoadout {
    std::string loadout;
    std::string label;
    std::optional<std::string> subtitle;
    std::optional<std::string> icon;
    std::optional<std::string> character;
};

// "selectionType" "item".
struct SelectionItemData {
    SelectionItem selection;
};

// "selectionType" "loadout".
struct SelectionLoadoutData {
    SelectionLoadout selection;
};

// What was picked, by "selectionType".
using SelectionMessage = std::variant<SelectionItemData, SelectionLoadoutData>;

// "vorn:selection".
struct SelectionMessageData {
    SelectionMessage data;
};

// The pairing token the web app grants to a connection.
struct AuthorizationMessageData {
    std::string token;
};

// "authorization:confirm".
struct AuthorizationMessage {
    AuthorizationMessageData data;
};

// "authorization:reset": a message without members.
struct EmptyMessage {};

// One decoded message from the web app, by its "action".
using FromVornMessage = std::variant<UpdateMessage, ItemUpdate, SelectionMessageData,
                                     AuthorizationMessage, EmptyMessage>;

// Decodes one text frame. Nothing when the text is not one JSON object, names a member twice,
// holds a number too large for a double (anywhere in it), lacks a required member, holds a value of
// the wrong type, has an unknown "action" or "selectionType", or is a pick or item update with a
// text longer than max_pick_text (cut, an id or path would name another item). Members a message
// does not know are ignored. Never throws on bad input.
std::optional<FromVornMessage> decode_message(std::string_view text);

// The record as a key's settings: all members in order, unset ones as null.
boost::json::object to_json(const SelectionItem& item);
boost::json::object to_json(const SelectionLoadout& loadout);

}  // namespace plugin::vorn
