// What a turn of a dial writes into a key's settings: the choice its settings page would store
// for the figure the dial steps to, the page's other members as the page writes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "actions/max_power.hpp"
#include "actions/metrics.hpp"
#include "actions/postmaster.hpp"
#include "actions/vault.hpp"

namespace json = boost::json;
using namespace plugin::actions;

namespace {

using Turn = std::function<std::optional<json::value>(const json::value&, std::int32_t)>;

TEST(DialTurns, ATurnWritesThePagesChoiceForTheFigureItStepsTo) {
    struct Case {
        const char* kind;
        Turn turn;
        const char* settings;
        std::int32_t ticks;
        const char* written;  // null: nothing is written
    };
    const Case cases[] = {
        // Forwards, backwards and round; other members stay as they were.
        {"vault", turn_vault, R"({})", 1, R"({"item":"glimmer"})"},
        {"vault", turn_vault, R"(null)", -1, R"({"item":"shards"})"},
        {"vault", turn_vault, R"({"item":"shards","x":[1]})", 1, R"({"item":"vault","x":[1]})"},
        {"vault", turn_vault, R"({"item":"glimmer"})", 6, R"({"item":"shards"})"},
        {"vault", turn_vault, R"({"item":"glimmer"})", -2147483647 - 1, nullptr},
        // "dust" shows the bright dust: the dial steps on from there.
        {"vault", turn_vault, R"({"item":"dust"})", 1, R"({"item":"shards"})"},
        {"vault", turn_vault, R"({"item":"dust"})", -1, R"({"item":"glimmer"})"},
        // A value the page does not offer is its default; back where it was writes nothing.
        {"vault", turn_vault, R"({"item":"gold"})", 1, R"({"item":"glimmer"})"},
        {"vault", turn_vault, R"({"item":"vault"})", 4, nullptr},
        {"vault", turn_vault, R"({"item":7})", 0, nullptr},
        // Settings that are no object are left alone.
        {"vault", turn_vault, R"([1])", 1, nullptr},
        {"vault", turn_vault, R"("vault")", 1, nullptr},
        {"power", turn_power, R"({})", 1, R"({"powerType":"total"})"},
        {"power", turn_power, R"({"powerType":"total"})", -1, R"({"powerType":"all"})"},
        {"power", turn_power, R"({"powerType":"all"})", -1, R"({"powerType":"artifact"})"},
        {"metrics", turn_metrics, R"({})", 8, R"({"metric":"battlePass"})"},
        {"metrics", turn_metrics, R"({"metric":"battlePass"})", 1, R"({"metric":"vanguard"})"},
        {"metrics", turn_metrics, R"({"metric":"triumphs"})", 1, R"({"metric":"triumphsActive"})"},
        // The postmaster's page writes its three members as it shows them.
        {"postmaster", turn_postmaster, R"({})", 1,
         R"({"postmasterItem":"spoils","style":"percentage","collectPostmaster":false})"},
        {"postmaster", turn_postmaster,
         R"({"collectPostmaster":true,"style":"count","postmasterItem":"enhancementPrisms"})", 1,
         R"({"collectPostmaster":true,"style":"count","postmasterItem":""})"},
        {"postmaster", turn_postmaster, R"({"style":5,"collectPostmaster":"true"})", -1,
         R"({"style":"percentage","collectPostmaster":false,"postmasterItem":"enhancementPrisms"})"},
        {"postmaster", turn_postmaster, R"({"postmasterItem":"x"})", 4, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.settings + " " + std::to_string(c.ticks));
        const auto written = c.turn(json::parse(c.settings), c.ticks);
        if (!c.written) {
            EXPECT_FALSE(written) << json::serialize(*written);
            continue;
        }
        ASSERT_TRUE(written);
        // In the page's order too: its members in the order of its controls, after the others.
        EXPECT_EQ(json::serialize(*written), json::serialize(json::parse(c.written)));
    }
}

// The values of the options of the page's control of `member`, in the page's order.
std::vector<std::string> page_options(const char* page, const char* member) {
    std::ifstream in(std::filesystem::path(VORN_PAGES_DIR) / page);
    const std::string html{std::istreambuf_iterator<char>(in), {}};
    const std::string control = "data-setting=\"" + std::string(member) + "\"";
    const auto at = html.find(control);
    EXPECT_NE(at, std::string::npos) << page << " " << member;
    const auto end = html.find("</select>", at);
    std::vector<std::string> values;
    const std::string option = "<option value=\"";
    for (auto o = html.find(option, at); o < end; o = html.find(option, o + 1)) {
        const auto value = o + option.size();
        values.push_back(html.substr(value, html.find('"', value) - value));
    }
    return values;
}

// Every value the dial steps to is one of the page's, and the dial reaches every one of them:
// one turn after another from the page's default goes round its options (the vault's "dust"
// excepted, whose figure is the bright dust's).
TEST(DialTurns, TheDialStepsThroughTheOptionsOfTheKindsPage) {
    struct Case {
        const char* page;
        const char* member;
        Turn turn;
        std::vector<std::string> skipped;
    };
    const Case cases[] = {
        {"vault.html", "item", turn_vault, {"dust"}},
        {"power.html", "powerType", turn_power, {}},
        {"metrics.html", "metric", turn_metrics, {}},
        {"postmaster.html", "postmasterItem", turn_postmaster, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        auto expected = page_options(c.page, c.member);
        ASSERT_FALSE(expected.empty());
        std::erase_if(expected, [&](const std::string& v) {
            return std::find(c.skipped.begin(), c.skipped.end(), v) != c.skipped.end();
        });
        std::vector<std::string> stepped;
        json::value settings = json::object{};
        for (std::size_t i = 0; i < expected.size(); ++i) {
            auto next = c.turn(settings, 1);
            ASSERT_TRUE(next);
            settings = *next;
            stepped.emplace_back(settings.at(c.member).as_string());
        }
        // The page's default last: a full round.
        std::rotate(expected.begin(), expected.begin() + 1, expected.end());
        EXPECT_EQ(stepped, expected);
    }
}

}  // namespace
