/*
 * Drives a running plugin with client ids and numbers at the edge of what it accepts. Refused
 * connections and dropped updates are each followed by a valid update on a good connection. The
 * frames the fake host recorded are then searched for what must not have got through.
 */
#include <boost/json/serialize.hpp>

#include "e2e/companion_fixture.hpp"

namespace plugin::test {
namespace {

namespace json = boost::json;

using CompanionBounds = CompanionTest;

// The limit counts bytes after the slash: 256 pass, 257 get 414. The 400 rows are a stray byte, an
// overlong form, a surrogate and a code point past U+10FFFF.
TEST_F(CompanionBounds, HandshakeRefusesClientIdsTooLongOrNotUtf8) {
    struct Case {
        std::string path;
        int refused;  // 0: accepted
    } cases[] = {
        {"/" + std::string(256, 'a'), 0},
        {"/" + std::string(257, 'a'), 414},
        {"/\xff", 400},
        {"/\xc0\xaf", 400},
        {"/x\xed\xa0\x80", 400},
        {"/\xf4\x90\x80\x80", 400},
        {"/%C0%AF", 0},             // taken as it arrived: ASCII
        {"/\xc3\xa9t\xc3\xa9", 0},  // "été"
        {"/ok?\xff", 0},            // the query is no part of the id
    };
    start();
    auto web = connect("/web");
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.path));
        FakeWebApp client(port, {c.path, std::nullopt, std::nullopt});
        EXPECT_EQ(client.connect(), c.refused == 0);
        EXPECT_EQ(client.refused_status(), c.refused);
        // An id the host cannot take must not reach it: the host would end the plugin's link.
        expect_still_serving(*web);
    }
    std::string written;
    for (auto frame : host.frames()) written += frame;
    EXPECT_EQ(written.find(std::string(257, 'a')), std::string::npos);
    // Shows that ids do reach the recorded frames, so the search for 257 cannot pass on an empty
    // record.
    EXPECT_NE(written.find(std::string(256, 'a')), std::string::npos);
    EXPECT_NE(written.find("%C0%AF"), std::string::npos);
}

TEST_F(CompanionBounds, AnUpdateWithANumberPastTheLargestDoubleIsSkipped) {
    start();
    auto web = connect("/web");
    next_global_write();
    web->send(R"({"action":"vorn:update","data":{"power":1e400,"vault":{"vault":1}}})");
    web->send(R"({"action":"vorn:update","data":{"list":[-1E+999]}})");
    expect_still_serving(*web);
    for (const auto& frame : host.frames()) {
        EXPECT_EQ(frame.find("Infinity"), std::string::npos) << frame;
        // Catches a write that kept the member but replaced its value.
        EXPECT_EQ(frame.find("\"power\""), std::string::npos) << frame;
    }
}

}  // namespace
}  // namespace plugin::test
