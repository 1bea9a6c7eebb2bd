// The token lookup at connect: it reads one member of one member of the global settings, which
// may be megabytes, at every connection of a web-app client.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>
#include <memory>
#include <optional>
#include <string>

#include "host/dispatch_link.hpp"
#include "host/host_link.hpp"
#include "server/pairing.hpp"
#include "support/allocation_count.hpp"
#include "support/link_rig.hpp"
#include "support/manual_clock.hpp"

namespace {

namespace asio = boost::asio;
namespace json = boost::json;
using namespace plugin;

// A host link whose global settings cache holds `document`, as after the host's first answer.
struct LinkWith {
    explicit LinkWith(const json::object& document) {
        host::DispatchLink(link).global().merge(document);
    }

    asio::io_context io;
    test::LinkRig rig{io.get_executor(), std::make_shared<test::ManualClock>(), "PLUGIN"};
    const host::HostLink& link = rig.link;
};

TEST(StoredToken, IsTheTextStoredUnderTheClientIdAndNothingElse) {
    struct Case {
        const char* document;
        const char* client;
        std::optional<std::string> token;
    } cases[] = {
        {R"({"tokens":{"a":"T1","b":"T2"}})", "b", "T2"},
        {R"({"tokens":{"a":"T1"}})", "b", std::nullopt},
        {R"({})", "a", std::nullopt},
        {R"({"tokens":null})", "a", std::nullopt},
        {R"({"tokens":"a"})", "a", std::nullopt},
        {R"({"tokens":["a","T1"]})", "a", std::nullopt},
        // An entry that is not a text hides neither the others nor a token of the same name
        // elsewhere in the document.
        {R"({"tokens":{"a":7,"b":"T2"},"a":"T9"})", "a", std::nullopt},
        {R"({"tokens":{"a":{"token":"T1"},"b":"T2"}})", "b", "T2"},
        {R"({"tokens":{"":"T0"}})", "", "T0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.document) + " " + c.client);
        LinkWith f(json::parse(c.document).as_object());
        EXPECT_EQ(server::stored_token(f.link, c.client), c.token);
    }
}

TEST(StoredToken, CopiesNeitherTheDocumentNorTheTokens) {
    json::object tokens;
    for (int i = 0; i < 1000; ++i) {
        tokens.emplace("client-" + std::to_string(i), std::string(64, 'a') + std::to_string(i));
    }
    json::object document;
    document.emplace("tokens", std::move(tokens));
    document.emplace("vault", std::string(1 << 20, 'v'));
    LinkWith f(document);

    std::optional<std::string> token;
    std::size_t copied = 0;
    {
        test::AllocationCount count;
        token = server::stored_token(f.link, "client-500");
        copied = count.bytes();
    }
    ASSERT_EQ(token, std::string(64, 'a') + "500");
    // The token itself, and nothing of the rest.
    EXPECT_LE(copied, 2 * token->size());
}

}  // namespace
