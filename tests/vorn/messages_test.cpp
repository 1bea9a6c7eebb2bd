#include "vorn/messages.hpp"

#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>

namespace {

using namespace plugin::vorn;
namespace json = boost::json;

// What a text decodes to, by kind; "" when it must be undecodable.
std::string kind_of(std::string_view text) {
    auto message = decode_message(text);
    if (!message) return "";
    // The position in this list is the index of the alternative in the decoded variant, so the
    // order must follow the variant's. An alternative added or moved there needs the same change
    // here.
    constexpr std::string_view names[] = {"update", "item-update", "selection", "confirm", "reset"};
    return std::string(names[message->index()]);
}

// Plain pointers let the tables be constexpr. kind_of() returns a std::string, so the comparison
// with `kind` is by content and not by address.
struct Case {
    const char* text;
    const char* kind;
};

// These rows fix what is tolerated: members in either order, unknown extra members, whitespace
// around the object, and a reset with no `data` or with `data` of another type. A null `element`
// or `character` is allowed too. Among the numbers, 1e-400 is too small for a double and may
// become zero, and the 30-digit integer exceeds 64 bits but is only about 1.2e29 as a double.
constexpr Case accepted[] = {
    {R"({"action":"vorn:update","data":{}})", "update"},
    {R"({"data":{},"action":"vorn:update"})", "update"},
    {R"({"action":"vorn:update","data":{"vault":{"a":1},"x":[1,{"y":null}]},"extra":5})", "update"},
    {R"({"action":"authorization:reset"})", "reset"},
    {R"({"action":"authorization:reset","data":7,"more":"x"})", "reset"},
    {R"({"action":"authorization:confirm","data":{"token":"T"}})", "confirm"},
    {R"({"action":"vorn:item-update","data":{"context":"c","equipped":true}})", "item-update"},
    {R"({"action":"vorn:item-update","data":{"context":"c","equipped":false,"element":null}})",
     "item-update"},
    {R"({"action":"vorn:selection","data":{"selectionType":"item","selection":)"
     R"({"item":"1","label":"L","subtitle":"S","inventory":false}}})",
     "selection"},
    {R"({"action":"vorn:selection","data":{"selection":{"loadout":"l","label":"L",)"
     R"("character":null},"selectionType":"loadout"}})",
     "selection"},
    {" \n{\"action\":\"authorization:reset\"} \t", "reset"},
    // Numbers at the edges of a double still have a JSON form.
    {R"({"action":"vorn:update","data":{"a":1e308,"b":-1.7976931348623157e308,"c":1e-400}})",
     "update"},
    {R"({"action":"vorn:update","data":{"big":123456789012345678901234567890}})", "update"},
};

constexpr Case rejected[] = {
    {"", ""},
    {"{", ""},
    {"not json", ""},
    {"[]", ""},
    {"null", ""},
    {R"("vorn:update")", ""},
    {R"({"action":"vorn:update","data":{}} {})", ""},
    {R"({"data":{}})", ""},
    {R"({"action":null})", ""},
    {R"({"action":1,"data":{}})", ""},
    {R"({"action":"vorn:nothing","data":{}})", ""},
    {R"({"action":"VORN:UPDATE","data":{}})", ""},
    {R"({"action":"vorn:update"})", ""},
    {R"({"action":"vorn:update","data":null})", ""},
    {R"({"action":"vorn:update","data":[]})", ""},
    {R"({"action":"vorn:update","action":"vorn:update","data":{}})", ""},
    {R"({"action":"vorn:update","data":{},"data":{}})", ""},
    {R"({"action":"vorn:update","data":{"vault":{"a":1,"a":2}}})", ""},
    {R"({"action":"vorn:update","data":{"x":1,"\u0078":2}})", ""},
    {R"({"action":"authorization:reset","extra":1,"extra":2})", ""},
    {R"({"action":"authorization:confirm","data":{}})", ""},
    {R"({"action":"authorization:confirm","data":{"token":5}})", ""},
    {R"({"action":"authorization:confirm","data":{"token":null}})", ""},
    {R"({"action":"vorn:item-update","data":{"equipped":true}})", ""},
    {R"({"action":"vorn:item-update","data":{"context":"c"}})", ""},
    {R"({"action":"vorn:item-update","data":{"context":"c","equipped":"yes"}})", ""},
    {R"({"action":"vorn:item-update","data":{"context":"c","equipped":true,"element":3}})", ""},
    {R"({"action":"vorn:selection","data":{"selection":{"loadout":"l","label":"L"}}})", ""},
    {R"({"action":"vorn:selection","data":{"selectionType":"shader","selection":{}}})", ""},
    {R"({"action":"vorn:selection","data":{"selectionType":"item"}})", ""},
    {R"({"action":"vorn:selection","data":{"selectionType":"item","selection":)"
     R"({"item":"1","label":"L","subtitle":"S"}}})",
     ""},
    {R"({"action":"vorn:selection","data":{"selectionType":"item","selection":)"
     R"({"item":"1","subtitle":"S","inventory":true}}})",
     ""},
    {R"({"action":"vorn:selection","data":{"selectionType":"loadout","selection":)"
     R"({"loadout":"l"}}})",
     ""},
    {R"({"action":"vorn:selection","data":{"selectionType":"item","selection":)"
     R"({"item":"1","label":"L","subtitle":"S","inventory":true,"isExotic":"no"}}})",
     ""},
    {R"({"action":"vorn:selection","data":{"selectionType":"loadout","selection":)"
     R"({"loadout":7,"label":"L"}}})",
     ""},
    // A number past the largest double would be kept as infinity, which JSON cannot write back.
    {R"({"action":"vorn:update","data":{"power":1e400}})", ""},
    {R"({"action":"vorn:update","data":{"vault":{"glimmer":-1E+400}}})", ""},
    {R"({"action":"vorn:update","data":{"list":[1,2,17976931348623159e292]}})", ""},
    {R"({"action":"authorization:reset","ignored":1e999})", ""},
};

TEST(DecodeMessage, AcceptsWellFormedMessages) {
    // EXPECT_EQ lets the loop go on after a failure, so one run shows each row that fails, with
    // its text.
    for (const auto& c : accepted) EXPECT_EQ(kind_of(c.text), c.kind) << c.text;
}

TEST(DecodeMessage, RejectsEveryBrokenRule) {
    // Each `kind` in this table is "", so a text that decodes to anything at all fails here.
    for (const auto& c : rejected) EXPECT_EQ(kind_of(c.text), c.kind) << c.text;
}

// Every text member of a pick or an item update, at the cap and one byte past it.
TEST(DecodeMessage, PicksAndItemUpdatesWithATextPastTheCapAreRefused) {
    const json::object item{{"item", "1"},      {"label", "L"},    {"subtitle", "S"},
                            {"icon", "/i"},     {"element", "/e"}, {"overlay", "/o"},
                            {"inventory", true}};
    const json::object loadout{
        {"loadout", "l"}, {"label", "L"}, {"subtitle", "S"}, {"icon", "/i"}, {"character", "c"}};
    const json::object update{{"context", "c"}, {"equipped", true}, {"element", "/e"}};
    auto message = [](const char* action, const char* type, const json::object& data) {
        if (!*type) return json::object{{"action", action}, {"data", data}};
        return json::object{{"action", action},
                            {"data", {{"selectionType", type}, {"selection", data}}}};
    };
    struct Kind {
        const char* action;
        const char* type;
        const json::object& fields;
    } kinds[] = {{"vorn:selection", "item", item},
                 {"vorn:selection", "loadout", loadout},
                 {"vorn:item-update", "", update}};
    for (const auto& kind : kinds) {
        for (const auto& field : kind.fields) {
            if (!field.value().is_string()) continue;
            SCOPED_TRACE(std::string(kind.action) + " " + kind.type + " " +
                         std::string(field.key()));
            json::object data = kind.fields;
            data[field.key()] = std::string(max_pick_text, 'x');
            EXPECT_TRUE(decode_message(json::serialize(message(kind.action, kind.type, data))));
            data[field.key()] = std::string(max_pick_text + 1, 'x');
            EXPECT_FALSE(decode_message(json::serialize(message(kind.action, kind.type, data))));
        }
    }
}

TEST(DecodeMessage, KeepsTheUpdateDataAsItCame) {
    auto message = decode_message(
        R"({"action":"vorn:update","data":{"vault":{"a":1},"equippedItems":["1","2"],"z":null}})");
    // ASSERT ends the test here when decoding failed, because the next line dereferences the
    // optional.
    ASSERT_TRUE(message);
    const auto& update = std::get<UpdateMessage>(*message);
    // Comparing the serialised text checks more than the values: the members must keep their
    // incoming order, and the null `z` must stay a null member and not be dropped.
    EXPECT_EQ(json::serialize(update.data),
              R"({"vault":{"a":1},"equippedItems":["1","2"],"z":null})");
}

TEST(DecodeMessage, ReadsFieldsAndTreatsNullAsUnset) {
    auto item = decode_message(
        R"({"action":"vorn:item-update","data":{"context":"ctx","equipped":true,"element":"/e.png"}})");
    ASSERT_TRUE(item);
    const auto& data = std::get<ItemUpdate>(*item).data;
    EXPECT_EQ(data.context, "ctx");
    EXPECT_TRUE(data.equipped);
    EXPECT_EQ(data.element, "/e.png");

    // `data` stands before `action` here, so the decoder cannot count on knowing the kind first.
    // The escaped quote in the raw text must arrive as a plain one, giving the four characters a,
    // quote, b without the backslash.
    auto confirm = decode_message(R"({"data":{"token":"a\"b"},"action":"authorization:confirm"})");
    ASSERT_TRUE(confirm);
    EXPECT_EQ(std::get<AuthorizationMessage>(*confirm).data.token, "a\"b");
}

TEST(SelectionRecords, WriteEveryMemberInOrderWithNulls) {
    // The input lists its members in nearly the reverse of the expected order, so output that
    // merely echoed the input would fail. `overlay` is given as null and `element` is absent, and
    // both must be written as null.
    auto picked = decode_message(
        R"({"action":"vorn:selection","data":{"selectionType":"item","selection":{"isExotic":true,)"
        R"("inventory":true,"overlay":null,"subtitle":"S","label":"L","item":"42","icon":"/i.png"}}})");
    ASSERT_TRUE(picked);
    // The outer std::get picks the selection message, the inner one the alternative that belongs
    // to `selectionType`. A wrong alternative throws std::bad_variant_access, which fails the
    // test.
    const auto& item =
        std::get<SelectionItemData>(std::get<SelectionMessageData>(*picked).data).selection;
    EXPECT_EQ(json::serialize(to_json(item)),
              R"({"item":"42","label":"L","subtitle":"S","icon":"/i.png","element":null,)"
              R"("overlay":null,"inventory":true,"isExotic":true})");

    // The loadout record has its own member list: `character` comes last, the absent `subtitle`
    // and `icon` are written as null, and `unknown` is accepted on input but does not reach the
    // output.
    auto loadout = decode_message(
        R"({"action":"vorn:selection","data":{"selectionType":"loadout","selection":)"
        R"({"character":"c1","label":"L","loadout":"l1","unknown":1}}})");
    ASSERT_TRUE(loadout);
    const auto& record =
        std::get<SelectionLoadoutData>(std::get<SelectionMessageData>(*loadout).data).selection;
    EXPECT_EQ(json::serialize(to_json(record)),
              R"({"loadout":"l1","label":"L","subtitle":null,"icon":null,"character":"c1"})");
}

}  // namespace
