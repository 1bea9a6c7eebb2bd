// The registry the plugin runs with, held against the manifest and the pages this build
// assembled and against the table of kinds they were made from: a kind registered, declared or
// paged in one place and not in another, or with other facts, fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "actions/all_actions.hpp"
#include "actions/drawn_key.hpp"
#include "actions/key_caches.hpp"
#include "host/dial_texts.hpp"
#include "host/plugin_messages.hpp"
#include "shared/plugin_state.hpp"
#include "support/link_rig.hpp"
#include "support/manual_clock.hpp"
#include "support/temp_dir.hpp"

namespace json = boost::json;
namespace fs = std::filesystem;
using namespace plugin;

namespace {

std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    EXPECT_TRUE(in) << file;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

json::value read_json(const fs::path& file) {
    return json::parse(read_text(file));
}

// The texts of the array `name` of `object`, none when it has none.
std::vector<std::string> texts(const json::object& object, std::string_view name) {
    std::vector<std::string> found;
    if (const auto* array = object.if_contains(name)) {
        for (const auto& text : array->as_array()) found.emplace_back(text.as_string());
    }
    return found;
}

bool contains(const std::vector<std::string>& list, std::string_view text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

struct Registry {
    boost::asio::io_context io;
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    test::LinkRig rig{io.get_executor(), clock, "PLUGIN"};
    test::TempDir folder;
    actions::KeyCaches caches{"https://icons.invalid", folder.path() / "cache", *clock};
    host::ActionRegistry registry = actions::make_action_registry(
        rig.state, caches, rig.web_app,
        actions::AppLaunch{
            .addresses = {.regular = "https://app.invalid", .beta = "https://beta.invalid"},
            .opener = ""});
};

}  // namespace

TEST(Kinds, TheRegistryIsTheBuiltManifestInItsOrderWithTheSharedReceiverBesides) {
    Registry r;
    const json::value manifest = read_json(fs::path(VORN_PLUGIN_DIR) / "manifest.json");
    std::vector<std::string> declared;
    for (const auto& action : manifest.at("Actions").as_array()) {
        declared.emplace_back(action.at("UUID").as_string());
    }
    std::vector<std::string> registered;
    for (const auto& action : r.registry.all()) {
        if (action->uuid() != host::shared_action) registered.emplace_back(action->uuid());
    }
    EXPECT_EQ(registered, declared);
    ASSERT_NE(r.registry.find(host::shared_action), nullptr);
    EXPECT_FALSE(r.registry.find(host::shared_action)->facts().uses_web_app);
}

TEST(Kinds, EachKindHasTheFactsOfItsManifestEntryPageAndRow) {
    Registry r;
    const fs::path plugin_dir = VORN_PLUGIN_DIR;
    const json::value manifest = read_json(plugin_dir / "manifest.json");
    const json::value table = read_json(VORN_KINDS_FILE);
    ASSERT_EQ(table.as_array().size(), manifest.at("Actions").as_array().size());
    std::size_t row_index = 0;
    for (const auto& entry : manifest.at("Actions").as_array()) {
        const json::object& declared = entry.as_object();
        const json::object& row = table.as_array().at(row_index++).as_object();
        const std::string uuid(declared.at("UUID").as_string());
        SCOPED_TRACE(uuid);
        EXPECT_EQ(row.at("UUID").as_string(), uuid);
        const host::KeyAction* action = r.registry.find(uuid);
        ASSERT_NE(action, nullptr);
        const host::KindFacts& facts = action->facts();

        const auto controllers = texts(declared, "Controllers");
        EXPECT_EQ(facts.controllers.keypad, contains(controllers, "Keypad"));
        EXPECT_EQ(facts.controllers.encoder, contains(controllers, "Encoder"));

        // A kind of the web app has a page, and its page shows the pairing; no other page does.
        const auto* page = declared.if_contains("PropertyInspectorPath");
        if (facts.uses_web_app) {
            EXPECT_NE(page, nullptr);
        }
        if (page) {
            const fs::path file = plugin_dir / std::string(page->as_string());
            ASSERT_TRUE(fs::is_regular_file(file)) << file;
            const bool pairing =
                read_text(file).find(R"(<section id="pairing">)") != std::string::npos;
            EXPECT_EQ(pairing, facts.uses_web_app);
        }
        const auto* web_app = row.if_contains("webApp");
        EXPECT_EQ(facts.uses_web_app, web_app && web_app->as_bool());

        const auto* long_press = row.if_contains("longPressMs");
        EXPECT_EQ(facts.long_press_ms, long_press ? long_press->to_number<float>() : 0.0f);

        // The keys of a kind that draws are drawn as its row says, by the one drawing mechanism.
        const auto* draw = row.if_contains("draw");
        const auto on = draw ? texts(draw->as_object(), "on") : std::vector<std::string>{};
        EXPECT_EQ(facts.draws.appear, contains(on, "willAppear"));
        EXPECT_EQ(facts.draws.settings, contains(on, "didReceiveSettings"));
        EXPECT_EQ(facts.draws.global_settings, contains(on, "didReceiveGlobalSettings"));
        const auto* uncached =
            draw ? draw->as_object().if_contains("keysWithoutSettings") : nullptr;
        EXPECT_EQ(facts.draws.uncached_keys, uncached && uncached->as_bool());
        EXPECT_EQ(dynamic_cast<const actions::DrawnKey*>(action) != nullptr, facts.draws.appear);

        // A dial of the kind gets the manifest's layout when it appears.
        const auto* encoder = declared.if_contains("Encoder");
        EXPECT_EQ(facts.dial_layout,
                  encoder ? std::string(encoder->at("layout").as_string()) : std::string());
    }
}

// The texts the plugin sends for dials, read from the language files it ships as it reads them
// when it starts: every kind on dials has its trigger description in every language, the
// language's own where it has one, and farming mode its states' names.
TEST(Kinds, EveryLanguageFileGivesTheDialsTheirTexts) {
    const fs::path plugin_dir = VORN_PLUGIN_DIR;
    const json::value manifest = read_json(plugin_dir / "manifest.json");
    const std::string english = read_text(plugin_dir / "en.json");
    for (const char* language : {"en", "de", "fr", "es", "ja", "ko", "zh_CN", "zh_TW"}) {
        SCOPED_TRACE(language);
        const std::string text = read_text(plugin_dir / host::language_file(language));
        const host::DialTexts texts = host::parse_dial_texts(text, english);
        const json::value file = json::parse(text);
        for (const auto& entry : manifest.at("Actions").as_array()) {
            const std::string uuid(entry.at("UUID").as_string());
            const auto* trigger = texts.trigger(uuid);
            if (!entry.as_object().contains("Encoder")) {
                EXPECT_EQ(trigger, nullptr) << uuid;
                continue;
            }
            ASSERT_NE(trigger, nullptr) << uuid;
            const auto& described =
                file.at(uuid).at("Encoder").at("TriggerDescription").as_object();
            const auto text_of = [&](const char* name) {
                const auto* v = described.if_contains(name);
                return v ? std::string(v->as_string()) : std::string();
            };
            EXPECT_EQ(*trigger, (host::TriggerDescription{text_of("Rotate"), text_of("Push"),
                                                          text_of("Touch"), text_of("LongTouch")}))
                << uuid;
        }
        const auto states = file.at("com.vorn.streamdeck.farming-mode").at("States").as_array();
        EXPECT_EQ(texts.state_name("com.vorn.streamdeck.farming-mode", 1),
                  std::string(states.at(1).at("Name").as_string()));
    }
    // A language that could name a file elsewhere reads English's; so does one without a file
    // (the file does not read), or a file that is no JSON.
    const std::pair<const char*, const char*> files[] = {
        {"zh_TW", "zh_TW.json"}, {"pt", "pt.json"},         {"", "en.json"},
        {"../en", "en.json"},    {"en/../../x", "en.json"}, {"de.json", "en.json"},
    };
    for (const auto& [language, file] : files) EXPECT_EQ(host::language_file(language), file);
    const host::DialTexts fallback = host::parse_dial_texts("not json", english);
    EXPECT_EQ(fallback.state_name("com.vorn.streamdeck.farming-mode", 1), "On");
}
