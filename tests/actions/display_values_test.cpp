/*
 * Pins down how numbers and JSON turn into what a display key shows: digits grouped by thousands,
 * a fill percentage, records of counts and settings, and the background, text and baseline of the
 * postmaster face. JSON text goes through json::parse and then read_record, which gives an empty
 * optional when a value does not fit; the accessors and postmaster_face work on the record it
 * holds. The cases share no data, but the face test switches the working directory, which belongs
 * to the whole process, because image paths are relative.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "actions/farming_mode.hpp"
#include "actions/group_thousands.hpp"
#include "actions/max_power.hpp"
#include "actions/metrics.hpp"
#include "actions/postmaster.hpp"
#include "actions/vault.hpp"
#include "parse/json_fields.hpp"

namespace json = boost::json;
using namespace plugin::actions;

namespace {

// Both ends of the 32-bit range serve as inputs because int_min has no positive counterpart in
// that type: a plain negation of it overflows.
constexpr auto int_min = std::numeric_limits<std::int32_t>::min();
constexpr auto int_max = std::numeric_limits<std::int32_t>::max();

// The sign does not count as a digit: -123456 has two full groups and reads "-123,456", with no
// comma after the minus.
TEST(GroupThousands, GroupsFromTheRightAndKeepsTheSign) {
    struct Case {
        std::int32_t n;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {12345, "12,345"},
        {100000, "100,000"},
        {1234567, "1,234,567"},
        {-1, "-1"},
        {-999, "-999"},
        {-1000, "-1,000"},
        {-1234, "-1,234"},
        {-123456, "-123,456"},
        {int_max, "2,147,483,647"},
        {int_min, "-2,147,483,648"},
    };
    for (const auto& c : cases) EXPECT_EQ(group_thousands(c.n), c.text) << c.n;
}

// Rounding goes up towards positive infinity, not away from zero: 7 * 100 / 21 is 33.3 and gives
// 34, while -1 * 100 / 21 is -4.76 and gives -4. For int_max the quotient is about 10.2 billion,
// beyond 32 bits, so the result stays at int_max, and likewise at int_min on the negative side.
TEST(PostmasterPercentage, DividesBy21RoundsUpAndSaturates) {
    struct Case {
        std::int32_t total;
        std::int32_t percent;
    };
    const Case cases[] = {
        {0, 0},    {1, 5},   {7, 34},     {20, 96},           {21, 100},
        {42, 200}, {-1, -4}, {-21, -100}, {int_max, int_max}, {int_min, int_min},
    };
    for (const auto& c : cases) EXPECT_EQ(postmaster_percentage(c.total), c.percent) << c.total;
}

// Unknown members such as "extra" are ignored, and both ends of the 32-bit range are accepted. One
// step past either end, a fraction, a number written as text, a null or a missing count makes the
// whole record unreadable, as does a value that is not an object.
TEST(DisplayRecords, RequiredFieldsTypesAndRange) {
    struct Case {
        const char* json;
        bool vault;
        bool postmaster;
    };
    // Each record reads the same four-number shape under its own names; both are checked on a
    // shared table of shapes.
    const Case cases[] = {
        {R"({"vault":1,"glimmer":2,"shards":3,"brightDust":4,
             "total":1,"ascendantShards":2,"enhancementPrisms":3,"spoils":4,"extra":"x"})",
         true, true},
        {R"({"vault":-2147483648,"glimmer":2147483647,"shards":0,"brightDust":0,
             "total":-2147483648,"ascendantShards":2147483647,"enhancementPrisms":0,"spoils":0})",
         true, true},
        {R"({"vault":2147483648,"glimmer":2,"shards":3,"brightDust":4,
             "total":-2147483649,"ascendantShards":2,"enhancementPrisms":3,"spoils":4})",
         false, false},
        {R"({"vault":1.5,"glimmer":2,"shards":3,"brightDust":4,
             "total":"1","ascendantShards":2,"enhancementPrisms":3,"spoils":4})",
         false, false},
        {R"({"glimmer":2,"shards":3,"brightDust":4,
             "total":1,"ascendantShards":2,"enhancementPrisms":3,"spoils":null})",
         false, false},
        {R"([1,2,3,4])", false, false},
        {R"(18446744073709551615)", false, false},
    };
    for (const auto& c : cases) {
        const auto v = json::parse(c.json);
        EXPECT_EQ(plugin::parse::read_record<Vault>(v).has_value(), c.vault) << c.json;
        EXPECT_EQ(plugin::parse::read_record<Postmaster>(v).has_value(), c.postmaster) << c.json;
    }
    // Four different counts would show a mix-up of fields; dust and bright_dust are two names for
    // the same count, so both give 4.
    const auto vault = plugin::parse::read_record<Vault>(
        json::parse(R"({"vault":1,"glimmer":2,"shards":3,"brightDust":4})"));
    ASSERT_TRUE(vault);
    EXPECT_EQ(vault_count(*vault, VaultItem::dust), 4);
    EXPECT_EQ(vault_count(*vault, VaultItem::bright_dust), 4);
    EXPECT_EQ(vault_count(*vault, VaultItem::shards), 3);
}

// In MaxPower, total and base are texts, which keeps "1810.5" exactly as it came, while artifact
// is a 32-bit number. Neither kind is converted to the other: total 1810 and artifact "10" are
// both refused.
TEST(DisplayRecords, MaxPowerAndMetrics) {
    auto power = plugin::parse::read_record<MaxPower>(
        json::parse(R"({"total":"1810.5","base":"1800","artifact":-3,"more":1})"));
    ASSERT_TRUE(power);
    EXPECT_EQ(power->total, "1810.5");
    EXPECT_EQ(power->artifact, -3);
    // The last of these holds 4294967296, which is 2 to the power 32: cut down to 32 bits it would
    // become 0 and pass for a real value, so it has to be refused.
    for (const char* bad :
         {R"({"total":1810,"base":"1800","artifact":10})", R"({"total":"1810","base":"1800"})",
          R"({"total":"1810","base":"1800","artifact":"10"})",
          R"({"total":"1810","base":"1800","artifact":4294967296})"}) {
        EXPECT_FALSE(plugin::parse::read_record<MaxPower>(json::parse(bad))) << bad;
    }

    // Each number is different, so a value read from the wrong member cannot go unnoticed.
    const auto full = json::parse(R"({"vanguard":1,"gambit":2,"crucible":3,"trials":4,
        "ironBanner":5,"gunsmith":6,"triumphs":7,"triumphsActive":8,"battlePass":9,
        "artifactIcon":"/a.png"})");
    auto metrics = plugin::parse::read_record<Metrics>(full);
    ASSERT_TRUE(metrics);
    // The record lists gunsmith before triumphs; the values follow the names, not the order.
    const std::pair<const char*, std::int32_t> shown[] = {
        {"vanguard", 1},       {"gambit", 2},     {"crucible", 3},
        {"trials", 4},         {"ironBanner", 5}, {"triumphs", 7},
        {"triumphsActive", 8}, {"gunsmith", 6},   {"battlePass", 9}};
    for (const auto& [name, value] : shown) {
        // metric turns a name into an optional key for metric_value; it must be checked before it
        // is dereferenced.
        auto m = metric(name);
        ASSERT_TRUE(m) << name;
        EXPECT_EQ(metric_value(*metrics, *m), value) << name;
    }
    // Names match by exact case: "ironBanner" is known, "ironbanner" is not.
    EXPECT_FALSE(metric("Vanguard"));
    EXPECT_FALSE(metric("ironbanner"));

    // auto makes a copy of the object, so the erasures here leave `full` intact for the cases
    // below.
    auto without_optional = full.as_object();
    without_optional.erase("triumphsActive");
    without_optional["artifactIcon"] = nullptr;
    metrics = plugin::parse::read_record<Metrics>(without_optional);
    ASSERT_TRUE(metrics);
    // A missing triumphsActive reads as 0 instead of failing the record, and a null artifactIcon
    // counts as unset.
    EXPECT_EQ(metrics->triumphs_active, 0);
    EXPECT_FALSE(metrics->artifact_icon);

    // gunsmith is required, unlike triumphsActive, so its absence fails the record.
    auto missing = full.as_object();
    missing.erase("gunsmith");
    EXPECT_FALSE(plugin::parse::read_record<Metrics>(missing));
    auto wrong_icon = full.as_object();
    // An optional member may be absent or null, but a present value of the wrong type still fails
    // the whole record.
    wrong_icon["artifactIcon"] = 5;
    EXPECT_FALSE(plugin::parse::read_record<Metrics>(wrong_icon));
}

// Settings records have optional members, so a key that was never configured still reads.
TEST(DisplaySettings, AbsentAndNullAreUnsetAWrongTypeDoesNotFit) {
    auto s = plugin::parse::read_record<PostmasterSettings>(
        json::parse(R"({"style":null,"postmasterItem":"","collectPostmaster":true})"));
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->style);
    EXPECT_EQ(s->postmaster_item, "");
    EXPECT_EQ(s->collect_postmaster, true);
    // A null in place of the whole object reads as settings with nothing set; other values that
    // are not objects, like the text "all" below, are refused.
    EXPECT_TRUE(plugin::parse::read_record<PostmasterSettings>(json::value(nullptr)));
    EXPECT_FALSE(plugin::parse::read_record<PostmasterSettings>(json::parse(R"({"style":5})")));
    EXPECT_FALSE(plugin::parse::read_record<PostmasterSettings>(
        json::parse(R"({"collectPostmaster":"true"})")));
    EXPECT_FALSE(plugin::parse::read_record<VaultSettings>(json::parse(R"({"item":["vault"]})")));
    EXPECT_FALSE(plugin::parse::read_record<PowerSettings>(json::parse(R"("all")")));
    // An object with none of the known members is still a valid record.
    EXPECT_TRUE(plugin::parse::read_record<MetricsSettings>(json::parse(R"({"other":1})")));
}

// With no item named, the face shows the total as a percentage unless the style says otherwise, at
// baseline 84. A named item shows its plain count at baseline 128 whatever the style, even when
// that item is "postmaster" itself.
TEST(PostmasterFace, ItemsStylesAndBaselines) {
    // In the order the cases below read them: total 17, ascendantShards 2, enhancementPrisms 3,
    // spoils 4. The total gives 17 * 100 / 21 = 80.95, shown as "81%".
    const Postmaster data{17, 2, 3, 4};
    struct Case {
        const char* settings;
        const char* background;
        const char* text;
        float baseline;
    };
    const Case cases[] = {
        {"{}", "./images/postmaster/postmaster.png", "81%", 84},
        {R"({"style":"percentage","postmasterItem":""})", "./images/postmaster/postmaster.png",
         "81%", 84},
        {R"({"style":"count"})", "./images/postmaster/postmaster.png", "17", 84},
        {R"({"style":""})", "./images/postmaster/postmaster.png", "17", 84},
        {R"({"postmasterItem":"spoils","style":"percentage"})", "./images/postmaster/spoils.png",
         "4", 128},
        {R"({"postmasterItem":"ascendantShards"})", "./images/postmaster/ascendantShards.png", "2",
         128},
        {R"({"postmasterItem":"enhancementPrisms"})", "./images/postmaster/enhancementPrisms.png",
         "3", 128},
        {R"({"postmasterItem":"postmaster","style":"percentage"})",
         "./images/postmaster/postmaster.png", "17", 128},
    };
    const auto cwd = std::filesystem::current_path();
    // The "./images/..." paths are looked up from the working directory, so it has to be the
    // plugin's source folder before postmaster_face is called.
    std::filesystem::current_path(VORN_PLUGIN_SOURCE_DIR);
    for (const auto& c : cases) {
        auto settings = plugin::parse::read_record<PostmasterSettings>(json::parse(c.settings));
        ASSERT_TRUE(settings);
        auto face = postmaster_face(*settings, data);
        ASSERT_TRUE(face) << c.settings;
        EXPECT_EQ(face->background, c.background) << c.settings;
        EXPECT_EQ(face->text, c.text) << c.settings;
        EXPECT_EQ(face->baseline, c.baseline) << c.settings;
    }
    // An item that could leave the folder, or names no file, reads nothing.
    for (const std::string& item :
         std::vector<std::string>{"../postmaster/spoils", "..", "a/b", "..\\spoils",
                                  std::string("spoils\0x", 8), "noSuchItem", "/etc/passwd"}) {
        // The name with a NUL inside is built with its length, 8, because a string made from the
        // bare literal would end at the NUL and become "spoils", an item that exists.
        EXPECT_FALSE(postmaster_background(item)) << item;
    }
    std::filesystem::current_path(cwd);
}

}  // namespace
