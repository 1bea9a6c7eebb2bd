/*
 * Checks that parse_options starts from the given defaults, replaces the model, appends layouts,
 * and refuses bad arguments with an exact message.
 */
#include "options.hpp"

#include <gtest/gtest.h>

namespace vorn_deck {
namespace {

TEST(Options, TheModelIsOneTheSimulatorKnowsAndLayoutsAddUpInOrder) {
    Options defaults;
    defaults.layouts = {"xl.json", "plus.json"};
    EXPECT_EQ(parse_options({}, defaults).model, "xl");
    EXPECT_EQ(parse_options({"--model", "plus"}, defaults).model, "plus");
    // Layouts from the arguments go after the default ones and do not replace them.
    const Options given = parse_options({"--layout", "a.json", "--layout", "b.json"}, defaults);
    EXPECT_EQ(given.layouts,
              (std::vector<std::filesystem::path>{"xl.json", "plus.json", "a.json", "b.json"}));
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The model name is matched with its case, so Plus is refused although plus is known.
    const Case refused[] = {
        {{"--model", "mini"}, "--model takes xl or plus, not mini"},
        {{"--model", "Plus"}, "--model takes xl or plus, not Plus"},
        {{"--model"}, "--model needs a value"},
        {{"--layout"}, "--layout needs a value"},
    };
    for (const auto& c : refused) {
        try {
            parse_options(c.args, defaults);
            // Reached only when nothing was thrown.
            ADD_FAILURE() << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace vorn_deck
