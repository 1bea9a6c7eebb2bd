/*
 * Checks how a dial layout is loaded, how feedback payloads are folded into stored state, and how
 * the two are merged into the items to draw. load_dial_layout takes a built-in $ name or a file
 * name below a folder and returns a DialLayout with items, warnings and an error text.
 * apply_feedback and set_item_value change a JSON object owned by the caller; face_items reads
 * that object over the layout, so a change shows at the next face_items call. The table-driven
 * tests print the case with a failure, so the failing row can be told from the rest.
 */
#include "dial_face.hpp"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "temp_folder.hpp"

namespace vorn_deck {
namespace {

namespace json = boost::json;

// "key type x,y,w,h" for each item of a layout.
std::vector<std::string> outline(const DialLayout& layout) {
    std::vector<std::string> lines;
    for (const auto& item : layout.items) {
        // at(), as_array() and as_int64() throw on a missing key or another kind and convert
        // nothing, so a rect number stored as a double ends the test instead of being rounded.
        const auto& rect = item.at("rect").as_array();
        lines.push_back(
            std::string(item.at("key").as_string()) + " " +
            std::string(item.at("type").as_string()) + " " + std::to_string(rect[0].as_int64()) +
            "," + std::to_string(rect[1].as_int64()) + "," + std::to_string(rect[2].as_int64()) +
            "," + std::to_string(rect[3].as_int64()));
    }
    return lines;
}

TEST(DialLayouts, TheBuiltInLayoutsHaveTheHostsItemsWhereTheHostPutsThem) {
    struct Case {
        const char* name;
        std::vector<std::string> items;
    };
    // The order of the strings counts too, since whole vectors are compared. In $B2 the value item
    // ends at y 40 + 32 = 72, and the gbar runs from 74 to 94, inside the 100 high canvas.
    const Case cases[] = {
        {"$X1", {"title text 16,10,136,24", "icon pixmap 76,40,48,48"}},
        {"$A0", {"full-canvas pixmap 0,0,200,100", "title text 16,10,136,24"}},
        {"$A1", {"title text 16,10,136,24", "icon pixmap 16,40,48,48", "value text 76,40,108,32"}},
        {"$B1",
         {"title text 16,10,136,24", "icon pixmap 16,40,48,48", "value text 76,40,108,32",
          "indicator bar 76,74,108,12"}},
        {"$B2",
         {"title text 16,10,136,24", "icon pixmap 16,40,48,48", "value text 76,40,108,32",
          "indicator gbar 76,74,108,20"}},
        {"$C1",
         {"title text 16,10,136,24", "icon1 pixmap 16,40,24,24", "icon2 pixmap 16,68,24,24",
          "indicator1 bar 48,46,136,12", "indicator2 bar 48,74,136,12"}},
    };
    for (const auto& c : cases) {
        // The folder is left empty because a built-in name is found without one.
        const DialLayout layout = load_dial_layout({}, c.name);
        EXPECT_EQ(layout.name, c.name);
        EXPECT_EQ(layout.error, "") << c.name;
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(layout.warnings.empty()) << c.name << ": " << layout.warnings.front();
        EXPECT_EQ(outline(layout), c.items) << c.name;
    }
    EXPECT_EQ(load_dial_layout({}, "$Z9").error, "there is no such built-in layout");
}

TEST(DialLayouts, ALayoutFileIsReadFromThePluginFolderAndItsFaultsAreNamed) {
    struct Case {
        const char* text;
        const char* error;                  // empty: it is drawn
        std::vector<const char*> warnings;  // a part of each
    };
    // In the first case the bar lies inside the text but has its own zOrder, so there is no
    // warning. In the second, 150 + 60 = 210 passes the width of 200: a warning, and the item is
    // still drawn. In the third, a covers x 0 to 99 and y 0 to 49, so b at 99,49 shares exactly
    // one pixel with it, which is enough. A width of 0 is refused with the same text as a rect of
    // three numbers.
    const Case cases[] = {
        {R"({"items":[{"key":"a","type":"text","rect":[0,0,200,100]},)"
         R"({"key":"b","type":"bar","rect":[0,0,10,10],"zOrder":1}]})",
         "",
         {}},
        {R"({"items":[{"key":"a","type":"pixmap","rect":[150,0,60,20]}]})",
         "",
         {"a reaches off the 200 × 100 canvas"}},
        {R"({"items":[{"key":"a","type":"text","rect":[0,0,100,50]},)"
         R"({"key":"b","type":"gbar","rect":[99,49,20,20]}]})",
         "",
         {"b overlaps another of the same zOrder"}},
        {R"({"items":[{"key":"a","type":"text","rect":[0,0,10,10]},)"
         R"({"key":"a","type":"text","rect":[20,0,10,10]}]})",
         "two items have the key a",
         {}},
        {R"({"items":[{"key":"a","type":"slider","rect":[0,0,10,10]}]})",
         "the item a is not of type text, pixmap, bar or gbar",
         {}},
        {R"({"items":[{"key":"a","type":"text","rect":[0,0,10]}]})",
         "the item a has no rect [x, y, width, height]",
         {}},
        {R"({"items":[{"key":"a","type":"text","rect":[0,0,0,10]}]})",
         "the item a has no rect [x, y, width, height]",
         {}},
        {R"({"items":[{"type":"text","rect":[0,0,10,10]}]})", "an item has no key", {}},
        {R"({"items":{}})", "it has no list of items", {}},
        {"[1]", "it has no list of items", {}},
        {"{", "it is not JSON", {}},
    };
    for (const auto& c : cases) {
        // A new folder for each case keeps one case from reading the file of the one before.
        test::TempFolder folder;
        std::filesystem::create_directories(folder / "layouts");
        test::write_file(folder / "layouts" / "dial.json", c.text);
        const DialLayout layout = load_dial_layout(folder.path(), "layouts/dial.json");
        // Only the beginning of the error is compared, so details may follow it: for "{" the first
        // 14 characters have to be "it is not JSON".
        EXPECT_EQ(layout.error.substr(0, std::string_view(c.error).size()), c.error) << c.text;
        if (*c.error) {
            // One bad item drops the whole layout: with two items keyed a, the first is valid by
            // itself and is still not handed out.
            EXPECT_TRUE(layout.items.empty()) << c.text;
        }
        // The loop below indexes both lists with the same i, so a difference in size has to end
        // the test here.
        ASSERT_EQ(layout.warnings.size(), c.warnings.size()) << c.text;
        for (std::size_t i = 0; i < c.warnings.size(); ++i) {
            EXPECT_NE(layout.warnings[i].find(c.warnings[i]), std::string::npos)
                << layout.warnings[i];
        }
    }
    // Only files inside the plugin folder.
    test::TempFolder folder;
    // One name climbs out, one is absolute, one does not exist and one is empty. The absolute one
    // is a case of its own because joining it to a folder with the path operator / discards the
    // folder.
    for (const char* name : {"../deck.json", "/etc/hostname", "layouts/none.json", ""}) {
        EXPECT_NE(load_dial_layout(folder.path(), name).error, "") << name;
    }
}

TEST(DialFace, SetFeedbackFoldsIntoWhatTheHostKeepsForEachItem) {
    struct Case {
        const char* before;
        const char* payload;
        const char* after;
    };
    // A bare value is short for an object with just "value". An object is merged member by member:
    // value 40 with a range, given range null and value 12, keeps only value 12. A null for a
    // whole item removes the item, and items the payload does not name stay as they were.
    const Case cases[] = {
        {"{}", R"({"value":"412"})", R"({"value":{"value":"412"}})"},
        {"{}", R"({"indicator":40})", R"({"indicator":{"value":40}})"},
        {R"({"indicator":{"value":40}})", R"({"indicator":{"bar_fill_c":"#FF0000"}})",
         R"({"indicator":{"value":40,"bar_fill_c":"#FF0000"}})"},
        {R"({"indicator":{"value":40,"range":{"min":0,"max":21}}})",
         R"({"indicator":{"range":null,"value":12}})", R"({"indicator":{"value":12}})"},
        {R"({"value":{"value":"1","color":"#FFF"}})", R"({"value":null})", "{}"},
        {R"({"value":{"value":"1","color":"#FFF"}})", R"({"value":"2"})",
         R"({"value":{"value":"2","color":"#FFF"}})"},
        {R"({"a":{"value":1}})", R"({"b":{"enabled":false,"opacity":0.5}})",
         R"({"a":{"value":1},"b":{"enabled":false,"opacity":0.5}})"},
    };
    for (const auto& c : cases) {
        json::object feedback = json::parse(c.before).as_object();
        apply_feedback(feedback, json::parse(c.payload).as_object());
        // Objects compare equal whatever the order of their members, so the order in which a merge
        // adds them does not matter.
        EXPECT_EQ(feedback, json::parse(c.after)) << c.before << " + " << c.payload;
    }
}

TEST(DialFace, TheFaceMergesWhatWasSetOverTheLayoutAndFallsBackToTheTitleAndIcon) {
    // The indexes below rely on the item order of $A1: 0 is title, 1 is icon, 2 is value.
    const DialLayout layout = load_dial_layout({}, "$A1");
    json::object feedback;
    auto items = face_items(layout, feedback, "Vault", "images/vault.png");
    EXPECT_EQ(items[0].at("value"), "Vault");
    EXPECT_EQ(items[1].at("value"), "images/vault.png");
    // The fallback covers title and icon only, so an item that was never set gets no "value"
    // member at all.
    EXPECT_FALSE(items[2].as_object().contains("value"));

    apply_feedback(feedback, json::parse(R"({"title":{"value":"Glimmer","color":"#0F0"},)"
                                         R"("value":{"value":"187,340","font":{"size":18}}})")
                                 .as_object());
    set_item_value(feedback, "icon", "data:image/png;base64,AA");
    // The icon argument is empty here, so the image seen below can only come from the feedback.
    items = face_items(layout, feedback, "Vault", "");
    EXPECT_EQ(items[0].at("value"), "Glimmer");
    EXPECT_EQ(items[0].at("rect"), json::parse("[16,10,136,24]"));
    EXPECT_EQ(items[1].at("value"), "data:image/png;base64,AA");
    EXPECT_EQ(items[2].at("font"), json::parse(R"({"size":18})"));
    // The feedback gave this item a font but no alignment, so "right" comes from the layout.
    EXPECT_EQ(items[2].at("alignment"), "right");
    // No icon to fall back to: the item shows nothing.
    set_item_value(feedback, "icon", nullptr);
    // The member is left out, not set to null or to an empty string.
    EXPECT_FALSE(face_items(layout, feedback, "Vault", "")[1].as_object().contains("value"));
}

TEST(DialFace, TriggerDescriptionsNamedReplaceAllAndNoneNamedBringBackTheManifests) {
    const json::object defaults =
        json::parse(R"({"rotate":"Choose","push":"Refresh"})").as_object();
    struct Case {
        const char* payload;
        const char* shown;
    };
    // Naming only push drops the default rotate, as the two sets are not merged. Null and the
    // unknown key x are left out of the result. A number is no description, so {"rotate":1} names
    // nothing and the defaults return.
    const Case cases[] = {
        {"{}", R"({"rotate":"Choose","push":"Refresh"})"},
        {R"({"push":"Collect"})", R"({"push":"Collect"})"},
        {R"({"touch":"Toggle","longTouch":"Equip","rotate":null,"x":"y"})",
         R"({"touch":"Toggle","longTouch":"Equip"})"},
        {R"({"rotate":1})", R"({"rotate":"Choose","push":"Refresh"})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trigger_descriptions(json::parse(c.payload).as_object(), defaults),
                  json::parse(c.shown))
            << c.payload;
    }
}

}  // namespace
}  // namespace vorn_deck
