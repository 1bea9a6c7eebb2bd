// UTF-8 as the server's checks and the key texts read it: one table of well-formed sequences.
#include "parse/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace plugin::parse;

TEST(Utf8, AcceptsWellFormedTextOnly) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain ASCII ~", true},
        {"\xc3\xa9", true},          // U+00E9
        {"\xe2\x82\xac", true},      // U+20AC
        {"\xed\x9f\xbf", true},      // U+D7FF, just below the surrogates
        {"\xee\x80\x80", true},      // U+E000, just above them
        {"\xf0\x9d\x84\x9e", true},  // U+1D11E
        {"\xf4\x8f\xbf\xbf", true},  // U+10FFFF
        {"\xff", false},
        {"\xfe", false},
        {"\x80", false},              // a continuation byte alone
        {"\xc0\xaf", false},          // overlong "/"
        {"\xc1\xbf", false},          // overlong
        {"\xe0\x80\xaf", false},      // overlong in three bytes
        {"\xf0\x80\x80\xaf", false},  // overlong in four bytes
        {"\xed\xa0\x80", false},      // U+D800, a surrogate
        {"\xed\xbf\xbf", false},      // U+DFFF
        {"\xf4\x90\x80\x80", false},  // past U+10FFFF
        {"\xf5\x80\x80\x80", false},
        {"\xc3", false},  // cut short
        {"\xe2\x82", false},
        {"\xf0\x9d\x84", false},
        {"a\xc3(", false},  // a lead byte without its continuation
        {"\xe2\x28\xa1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_utf8(c.text), c.valid) << ::testing::PrintToString(c.text);
}

TEST(Utf8, ASequenceIsMeasuredFromItsLeadByteAlone) {
    // Only the sequence at the start counts: what follows it, well-formed or not, does not.
    struct Case {
        std::string text;
        std::size_t length;
    } cases[] = {
        {"", 0},
        {"a\xff", 1},
        {std::string("\0", 1), 1},
        {"\xc3\xa9\xff", 2},
        {"\xe2\x82\xac\x80", 3},
        {"\xf4\x8f\xbf\xbf\xbf", 4},
        {std::string("\x80") + "a", 0},
        {"\xc0\xaf", 0},
        {"\xed\xa0\x80", 0},
        {"\xf0\x9f\x98", 0},
        {std::string("\xf0\x9f\x98") + "a", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8_sequence_length(c.text), c.length) << ::testing::PrintToString(c.text);
}

}  // namespace
