#include "net/fetch_image.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/https_get.hpp"
#include "net/icons.hpp"
#include "net/image_cache.hpp"
#include "support/icon_server.hpp"
#include "support/manual_clock.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace plugin::net;
using namespace std::chrono_literals;
using plugin::test::IconRoute;
using plugin::test::IconServer;
using plugin::test::IconServerOptions;
using plugin::test::Process;
using plugin::test::TempDir;
using plugin::test::TestCa;

namespace {

// The CA this test process trusts. SSL_CERT_FILE names it before any test runs, so before the
// first download makes the process-wide TLS context.
class TrustedCa : public testing::Environment {
public:
    static const TestCa& ca() { return *ca_; }

    void SetUp() override {
        dir_ = std::make_unique<TempDir>();
        ca_ = std::make_unique<TestCa>();
        ca_->write_certificate(*dir_ / "ca.pem");
        ::setenv("SSL_CERT_FILE", (*dir_ / "ca.pem").c_str(), 1);
        ::unsetenv("SSL_CERT_DIR");
    }
    void TearDown() override {
        ca_.reset();
        dir_.reset();
    }

private:
    static inline std::unique_ptr<TestCa> ca_;
    static inline std::unique_ptr<TempDir> dir_;
};

[[maybe_unused]] testing::Environment* const trusted_ca =
    testing::AddGlobalTestEnvironment(new TrustedCa);

struct Outcome {
    std::optional<std::string> bytes;
    std::chrono::steady_clock::duration took{};
};

// Runs one fetch_image to its end on a single-threaded io_context of the test's own. Without
// `failures`, the fetch remembers no earlier failure.
Outcome fetch(std::optional<std::string> url, ImageCache& cache, DownloadLimits limits = {},
              RecentFailures* failures = nullptr) {
    asio::io_context io;
    std::optional<Outcome> outcome;
    const plugin::test::ManualClock clock;
    RecentFailures none(clock);
    const auto start = std::chrono::steady_clock::now();
    asio::co_spawn(
        io, fetch_image(std::move(url), cache, limits, failures ? *failures : none),
        [&](std::exception_ptr e, std::optional<std::string> bytes) {
            if (e) std::rethrow_exception(e);
            outcome = Outcome{std::move(bytes), std::chrono::steady_clock::now() - start};
        });
    io.run();
    EXPECT_TRUE(outcome) << "the fetch did not complete";
    return outcome.value_or(Outcome{});
}

DownloadLimits with_deadline(std::chrono::steady_clock::duration deadline) {
    DownloadLimits limits;
    limits.deadline = deadline;
    return limits;
}

DownloadLimits with_max_body(std::size_t max_body) {
    DownloadLimits limits;
    limits.max_body = max_body;
    return limits;
}

IconServerOptions names(std::vector<std::string> dns_names, std::vector<std::string> addresses) {
    IconServerOptions options;
    options.dns_names = std::move(dns_names);
    options.ip_addresses = std::move(addresses);
    return options;
}

IconServerOptions serving(const fs::path& files) {
    IconServerOptions options;
    options.files = files;
    return options;
}

std::vector<fs::path> files_in(const fs::path& dir) {
    std::vector<fs::path> files;
    if (!fs::exists(dir)) return files;
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
    return files;
}

std::string icon_bytes() {
    std::string bytes = "\x89PNG\r\n\x1a\n";
    for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<char>(i * 7 + 3));
    return bytes;
}

class FetchImage : public testing::Test {
protected:
    TempDir dir_;
    ImageCache cache_{dir_ / "cache"};
    IconServer server_{TrustedCa::ca()};
};

TEST_F(FetchImage, NoUrlGivesNothingWithoutTouchingTheCacheOrTheNetwork) {
    EXPECT_EQ(fetch(std::nullopt, cache_).bytes, std::nullopt);
    EXPECT_FALSE(fs::exists(dir_ / "cache"));
    EXPECT_EQ(server_.connections(), 0u);
}

TEST_F(FetchImage, ACachedUrlIsReturnedWithoutAnyNetworkAccess) {
    const auto url = server_.url("/a.png");
    ASSERT_TRUE(cache_.store(url, "cached bytes"));
    server_.set_route("/a.png", IconRoute::ok("network bytes"));
    EXPECT_EQ(fetch(url, cache_).bytes, "cached bytes");
    EXPECT_EQ(server_.connections(), 0u);

    // Also when the host cannot be reached at all.
    server_.stop();
    EXPECT_EQ(fetch(url, cache_).bytes, "cached bytes");
}

TEST_F(FetchImage, ASuccessBodyIsStoredThenReturnedAndTheNextFetchIsLocal) {
    server_.set_route("/common/a.png", IconRoute::ok(icon_bytes()));
    const auto url = server_.url("/common/a.png");
    EXPECT_EQ(fetch(url, cache_).bytes, icon_bytes());
    EXPECT_EQ(cache_.lookup(url), icon_bytes());
    EXPECT_EQ(fetch(url, cache_).bytes, icon_bytes());
    EXPECT_EQ(server_.requests("/common/a.png"), 1u);
}

TEST_F(FetchImage, EverySuccessStatusIsTakenWhateverTheBody) {
    const unsigned statuses[] = {200, 201, 203, 206, 299};
    for (unsigned status : statuses) {
        const auto target = "/s" + std::to_string(status);
        server_.set_route(target, IconRoute::answer(status, "not an image " + target));
        EXPECT_EQ(fetch(server_.url(target), cache_).bytes, "not an image " + target) << status;
        EXPECT_EQ(cache_.lookup(server_.url(target)), "not an image " + target) << status;
    }
}

TEST_F(FetchImage, AnyOtherStatusGivesNothingStoresNothingAndTheNextFetchTriesAgain) {
    const unsigned statuses[] = {404, 400, 403, 410, 500, 503, 304, 199, 300};
    for (unsigned status : statuses) {
        const auto target = "/f" + std::to_string(status);
        server_.set_route(target, IconRoute::answer(status, "error page"));
        const auto url = server_.url(target);
        EXPECT_EQ(fetch(url, cache_).bytes, std::nullopt) << status;
        EXPECT_EQ(cache_.lookup(url), std::nullopt) << status;
        EXPECT_EQ(fetch(url, cache_).bytes, std::nullopt) << status;
        EXPECT_EQ(server_.requests(target), 2u) << status;
    }
    EXPECT_TRUE(files_in(dir_ / "cache").empty());
}

TEST_F(FetchImage, AUrlThatJustFailedIsNotTriedAgainForHalfAMinute) {
    // Keys redrawn while an icon host is down or hung would otherwise each wait out a download.
    plugin::test::ManualClock clock;
    RecentFailures failures(clock);
    server_.set_route("/gone.png", IconRoute::answer(404));
    server_.set_route("/error.png", IconRoute::answer(503));
    server_.set_route("/moved.png", IconRoute::redirect(302, server_.url("/gone.png")));
    server_.set_route("/hung.png", IconRoute::ok(icon_bytes()).delayed(10s));
    server_.set_route("/fine.png", IconRoute::ok(icon_bytes()));
    const char* failing[] = {"/gone.png", "/error.png", "/moved.png", "/hung.png"};
    auto fetch_each = [&] {
        for (const char* target : failing) {
            EXPECT_EQ(fetch(server_.url(target), cache_, with_deadline(300ms), &failures).bytes,
                      std::nullopt)
                << target;
        }
    };
    fetch_each();
    const auto tried = server_.requests();
    EXPECT_EQ(tried, 4u);
    clock.advance(29s);
    fetch_each();
    EXPECT_EQ(server_.requests(), tried) << "no second request within the half minute";
    EXPECT_EQ(fetch(server_.url("/fine.png"), cache_, {}, &failures).bytes, icon_bytes());

    // Then the host is asked again, and an icon that has come back is taken.
    clock.advance(1s);
    server_.set_route("/gone.png", IconRoute::ok("back"));
    EXPECT_EQ(fetch(server_.url("/gone.png"), cache_, {}, &failures).bytes, "back");
    EXPECT_EQ(server_.requests("/gone.png"), 2u);
    EXPECT_EQ(fetch(server_.url("/error.png"), cache_, {}, &failures).bytes, std::nullopt);
    EXPECT_EQ(server_.requests("/error.png"), 2u);

    // An unreachable host counts as well.
    const auto unreachable = server_.url("/a.png");
    server_.stop();
    EXPECT_EQ(fetch(unreachable, cache_, {}, &failures).bytes, std::nullopt);
    EXPECT_TRUE(failures.failed_lately(unreachable));
}

// What a draw finds without the network tells it whether it must wait for a download.
TEST_F(FetchImage, TheIconsOfARunTellWhatIsAtHandAndWhatMustBeDownloaded) {
    plugin::test::ManualClock clock;
    Icons icons(server_.base_url(), dir_ / "icons", clock, with_deadline(2s));
    server_.set_route("/a.png", IconRoute::ok(icon_bytes()));
    server_.set_route("/gone.png", IconRoute::answer(404));
    auto run = [&](std::optional<std::string> url) {
        asio::io_context io;
        std::optional<std::string> bytes;
        asio::co_spawn(io, icons.fetch(std::move(url)),
                       [&](std::exception_ptr e, std::optional<std::string> b) {
                           if (e) std::rethrow_exception(e);
                           bytes = std::move(b);
                       });
        io.run();
        return bytes;
    };
    const auto a = icons.url("/a.png"), gone = icons.url("/gone.png");
    EXPECT_FALSE(icons.at_hand(std::nullopt).download);
    EXPECT_FALSE(icons.at_hand(std::nullopt).bytes);
    EXPECT_TRUE(icons.at_hand(a).download);
    EXPECT_TRUE(icons.at_hand(gone).download);
    EXPECT_EQ(server_.requests(), 0u) << "looking is not fetching";

    EXPECT_EQ(run(a), icon_bytes());
    EXPECT_EQ(run(gone), std::nullopt);
    EXPECT_EQ(icons.at_hand(a).bytes, icon_bytes());
    EXPECT_FALSE(icons.at_hand(a).download);
    EXPECT_FALSE(icons.at_hand(gone).download) << "failed lately: nothing to be had";
    EXPECT_FALSE(icons.at_hand(gone).bytes);
    clock.advance(31s);
    EXPECT_TRUE(icons.at_hand(gone).download);
    EXPECT_EQ(server_.requests(), 2u);
}

TEST(RecentFailures, HoldsABoundedNumberOfUrlsForTheirTime) {
    plugin::test::ManualClock clock;
    RecentFailures failures(clock, 30s, 3);
    const std::string huge(1 << 20, 'x');
    failures.record("https://a/1.png");
    clock.advance(1s);
    failures.record("https://a/2.png");
    failures.record("https://a/3.png");
    failures.record(huge);
    EXPECT_EQ(failures.size(), 3u);
    EXPECT_FALSE(failures.failed_lately("https://a/1.png")) << "the first seen made room";
    EXPECT_TRUE(failures.failed_lately("https://a/2.png"));
    EXPECT_TRUE(failures.failed_lately(huge));
    EXPECT_FALSE(failures.failed_lately("https://a/4.png"));
    clock.advance(29s);
    EXPECT_TRUE(failures.failed_lately("https://a/3.png"));
    clock.advance(1s);
    EXPECT_FALSE(failures.failed_lately("https://a/3.png"));
    EXPECT_EQ(failures.size(), 2u) << "an expired URL is dropped when looked up";
}

TEST_F(FetchImage, AnEmptySuccessBodyIsStoredAndReturned) {
    server_.set_route("/empty.png", IconRoute::ok(""));
    const auto url = server_.url("/empty.png");
    EXPECT_EQ(fetch(url, cache_).bytes, std::string());
    EXPECT_EQ(fetch(url, cache_).bytes, std::string());
    EXPECT_EQ(server_.requests("/empty.png"), 1u);
}

TEST_F(FetchImage, ADamagedEntryIsAMissAndTheDownloadReplacesIt) {
    server_.set_route("/a.png", IconRoute::ok(icon_bytes()));
    const auto url = server_.url("/a.png");
    ASSERT_TRUE(cache_.store(url, icon_bytes()));
    {
        std::fstream entry(cache_.entry_path(url), std::ios::in | std::ios::out | std::ios::binary);
        entry.seekp(-1, std::ios::end);
        entry.put('!');
    }
    EXPECT_EQ(fetch(url, cache_).bytes, icon_bytes());
    EXPECT_EQ(server_.requests("/a.png"), 1u);
    EXPECT_EQ(cache_.lookup(url), icon_bytes());
}

TEST_F(FetchImage, DeletingTheCacheDirectoryMakesTheNextFetchDownloadAgain) {
    server_.set_route("/a.png", IconRoute::ok(icon_bytes()));
    const auto url = server_.url("/a.png");
    EXPECT_EQ(fetch(url, cache_).bytes, icon_bytes());
    fs::remove_all(dir_ / "cache");
    EXPECT_EQ(fetch(url, cache_).bytes, icon_bytes());
    EXPECT_EQ(server_.requests("/a.png"), 2u);
    EXPECT_EQ(cache_.lookup(url), icon_bytes()) << "the directory is made again";
    EXPECT_EQ(fetch(url, cache_).bytes, icon_bytes());
    EXPECT_EQ(server_.requests("/a.png"), 2u);
}

TEST_F(FetchImage, AFailedStoreStillReturnsTheBytesAndTheNextFetchDownloadsAgain) {
    std::ofstream(dir_ / "cache") << "a file where the directory should be";
    server_.set_route("/a.png", IconRoute::ok(icon_bytes()));
    const auto url = server_.url("/a.png");
    EXPECT_EQ(fetch(url, cache_).bytes, icon_bytes());
    EXPECT_EQ(fetch(url, cache_).bytes, icon_bytes());
    EXPECT_EQ(server_.requests("/a.png"), 2u);
}

TEST_F(FetchImage, ConcurrentFetchesOfOneUrlAllGetTheBytesAndLeaveOneEntry) {
    server_.set_route("/a.png", IconRoute::ok(icon_bytes()));
    const auto url = server_.url("/a.png");
    constexpr int fetches = 8;
    asio::thread_pool pool(4);
    const plugin::async::SteadyClock clock;
    RecentFailures failures(clock);
    std::vector<std::future<std::optional<std::string>>> results;
    for (int i = 0; i < fetches; ++i) {
        results.push_back(asio::co_spawn(asio::make_strand(pool),
                                         fetch_image(url, cache_, {}, failures), asio::use_future));
    }
    for (auto& r : results) EXPECT_EQ(r.get(), icon_bytes());
    pool.join();
    EXPECT_GE(server_.requests("/a.png"), 1u);
    EXPECT_LE(server_.requests("/a.png"), static_cast<std::size_t>(fetches));
    EXPECT_EQ(files_in(dir_ / "cache"), std::vector<fs::path>{cache_.entry_path(url)});
    EXPECT_EQ(cache_.lookup(url), icon_bytes());
}

TEST_F(FetchImage, TheQueryIsPartOfTheRequestAndOfTheKey) {
    server_.set_route("/a.png", IconRoute::ok("plain"));
    server_.set_route("/a.png?v=2", IconRoute::ok("second"));
    EXPECT_EQ(fetch(server_.url("/a.png?v=2"), cache_).bytes, "second");
    EXPECT_EQ(fetch(server_.url("/a.png"), cache_).bytes, "plain");
    EXPECT_EQ(server_.requests("/a.png?v=2"), 1u);
    EXPECT_EQ(server_.requests("/a.png"), 1u);
}

TEST_F(FetchImage, ARedirectIsNotFollowed) {
    server_.set_route("/real.png", IconRoute::ok(icon_bytes()));
    const unsigned statuses[] = {301, 302, 303, 307, 308};
    for (unsigned status : statuses) {
        const auto target = "/moved" + std::to_string(status);
        server_.set_route(target, IconRoute::redirect(status, server_.url("/real.png")));
        EXPECT_EQ(fetch(server_.url(target), cache_).bytes, std::nullopt) << status;
        EXPECT_EQ(server_.requests(target), 1u) << status;
    }
    EXPECT_EQ(server_.requests("/real.png"), 0u);
    EXPECT_TRUE(files_in(dir_ / "cache").empty());
}

TEST_F(FetchImage, ACertificateForAnotherNameIsRefused) {
    IconServer other(TrustedCa::ca(), names({"other.invalid"}, {}));
    other.set_route("/a.png", IconRoute::ok(icon_bytes()));
    EXPECT_EQ(fetch(other.url("/a.png"), cache_).bytes, std::nullopt);
    EXPECT_EQ(other.connections(), 1u) << "the client reached the server";
    EXPECT_EQ(other.requests(), 0u) << "but sent it no request";
    EXPECT_TRUE(files_in(dir_ / "cache").empty());
}

TEST_F(FetchImage, AnAddressIsCheckedAgainstTheAddressesOfTheCertificate) {
    IconServer names_only(TrustedCa::ca(), names({"localhost"}, {}));
    names_only.set_route("/a.png", IconRoute::ok("a"));
    const auto by_address = [](const IconServer& s) {
        return "https://127.0.0.1:" + std::to_string(s.port()) + "/a.png";
    };
    EXPECT_EQ(fetch(by_address(names_only), cache_).bytes, std::nullopt);
    EXPECT_EQ(names_only.requests(), 0u);

    server_.set_route("/a.png", IconRoute::ok("a"));
    EXPECT_EQ(fetch(by_address(server_), cache_).bytes, "a");
}

TEST_F(FetchImage, ACertificateFromAnUntrustedCaIsRefused) {
    TestCa stranger;
    IconServer other(stranger);
    other.set_route("/a.png", IconRoute::ok(icon_bytes()));
    EXPECT_EQ(fetch(other.url("/a.png"), cache_).bytes, std::nullopt);
    EXPECT_EQ(other.connections(), 1u);
    EXPECT_EQ(other.requests(), 0u);
}

TEST_F(FetchImage, ASlowHostHitsTheDeadline) {
    struct Case {
        const char* name;
        IconRoute route;
    };
    const Case cases[] = {
        {"no answer", IconRoute::ok(icon_bytes()).delayed(10s)},
        {"a body that stops halfway", IconRoute::ok(icon_bytes()).stalled(10s)},
    };
    for (const auto& c : cases) {
        server_.set_route("/slow.png", c.route);
        const auto outcome = fetch(server_.url("/slow.png"), cache_, with_deadline(300ms));
        EXPECT_EQ(outcome.bytes, std::nullopt) << c.name;
        EXPECT_GE(outcome.took, 300ms) << c.name;
        EXPECT_LT(outcome.took, 5s) << c.name;
    }
    EXPECT_TRUE(files_in(dir_ / "cache").empty());
}

TEST_F(FetchImage, AnAnswerWithinTheDeadlineIsTaken) {
    server_.set_route("/late.png", IconRoute::ok("late").delayed(200ms));
    EXPECT_EQ(fetch(server_.url("/late.png"), cache_, with_deadline(10s)).bytes, "late");
}

TEST_F(FetchImage, TheDefaultDeadlineIsTenSeconds) {
    EXPECT_EQ(DownloadLimits{}.deadline, std::chrono::seconds(10));
    EXPECT_EQ(DownloadLimits{}.max_body, std::size_t{16} << 20);
}

TEST_F(FetchImage, ABodyOverTheLimitIsRefused) {
    struct Case {
        std::size_t size;
        bool chunked;
        bool taken;
    };
    const Case cases[] = {
        {1000, false, true},
        {1001, false, false},
        {1000, true, true},
        {1001, true, false},
    };
    for (const auto& c : cases) {
        const auto target = "/" + std::to_string(c.size) + (c.chunked ? "c" : "l");
        server_.set_route(
            target, c.chunked ? IconRoute::huge(c.size).in_chunks() : IconRoute::huge(c.size));
        const auto bytes = fetch(server_.url(target), cache_, with_max_body(1000)).bytes;
        EXPECT_EQ(bytes.has_value(), c.taken) << target;
        if (bytes) {
            EXPECT_EQ(*bytes, std::string(c.size, 'x'));
        }
        EXPECT_EQ(cache_.lookup(server_.url(target)).has_value(), c.taken) << target;
    }
}

TEST_F(FetchImage, TheDefaultLimitIsSixteenMebibytes) {
    constexpr std::size_t limit = std::size_t{16} << 20;
    server_.set_route("/at-limit", IconRoute::huge(limit).in_chunks());
    server_.set_route("/over-length", IconRoute::huge(limit + 1));
    server_.set_route("/over-chunked", IconRoute::huge(limit + 1).in_chunks());
    // The default body limit, with a deadline that a loaded machine running sanitizer builds
    // cannot reach while moving 16 MiB through TLS (the default deadline is checked apart).
    const auto limits = with_deadline(60s);
    const auto at_limit = fetch(server_.url("/at-limit"), cache_, limits).bytes;
    ASSERT_TRUE(at_limit);
    EXPECT_EQ(at_limit->size(), limit);
    EXPECT_EQ(fetch(server_.url("/over-length"), cache_, limits).bytes, std::nullopt);
    EXPECT_EQ(fetch(server_.url("/over-chunked"), cache_, limits).bytes, std::nullopt);
    EXPECT_EQ(files_in(dir_ / "cache").size(), 1u);
}

TEST_F(FetchImage, ABodyThatBreaksOffGivesNothing) {
    server_.set_route("/cut", IconRoute::ok(icon_bytes()).cut_after(100));
    server_.set_route("/cut-chunked", IconRoute::ok(icon_bytes()).in_chunks().cut_after(100));
    EXPECT_EQ(fetch(server_.url("/cut"), cache_).bytes, std::nullopt);
    EXPECT_EQ(fetch(server_.url("/cut-chunked"), cache_).bytes, std::nullopt);
    EXPECT_TRUE(files_in(dir_ / "cache").empty());
}

TEST_F(FetchImage, AHostThatCannotBeReachedGivesNothing) {
    const auto url = server_.url("/a.png");
    server_.stop();
    EXPECT_EQ(fetch(url, cache_).bytes, std::nullopt);
    EXPECT_EQ(fetch("https://unresolvable.invalid/a.png", cache_).bytes, std::nullopt);
}

TEST_F(FetchImage, OnlyHttpsUrlsAreFetched) {
    server_.set_route("/a.png", IconRoute::ok("a"));
    const auto port = std::to_string(server_.port());
    const std::string urls[] = {
        "http://localhost:" + port + "/a.png",
        "ws://localhost:" + port + "/a.png",
        "https://user@localhost:" + port + "/a.png",
        "https://localhost:" + port + "a.png",
        "https:/a.png",
        "",
    };
    for (const auto& url : urls) EXPECT_EQ(fetch(url, cache_).bytes, std::nullopt) << url;
    EXPECT_EQ(server_.connections(), 0u);
}

TEST_F(FetchImage, TheServerServesTheFilesOfADirectory) {
    TempDir files;
    fs::create_directories(files / "common" / "icons");
    std::ofstream(files / "common" / "icons" / "a.png", std::ios::binary) << icon_bytes();
    IconServer file_server(TrustedCa::ca(), serving(files.path()));
    EXPECT_EQ(fetch(file_server.url("/common/icons/a.png"), cache_).bytes, icon_bytes());
    EXPECT_EQ(fetch(file_server.url("/common/icons/missing.png"), cache_).bytes, std::nullopt);
    EXPECT_EQ(fetch(file_server.url("/common/../../etc/passwd"), cache_).bytes, std::nullopt);
}

TEST(HttpsUrl, ParsesTheHostPortHostFieldAndTarget) {
    struct Case {
        std::string url;
        std::optional<HttpsTarget> expected;
    };
    const auto target = [](std::string host, std::string port, std::string host_header,
                           std::string path, bool name) {
        return HttpsTarget{std::move(host), std::move(port), std::move(host_header),
                           std::move(path), name};
    };
    const Case cases[] = {
        {"https://icons.example/a/b.png",
         target("icons.example", "443", "icons.example", "/a/b.png", true)},
        {"https://localhost:8443/a.png?v=1#frag",
         target("localhost", "8443", "localhost:8443", "/a.png?v=1", true)},
        {"https://127.0.0.1:9/x", target("127.0.0.1", "9", "127.0.0.1:9", "/x", false)},
        {"https://[::1]:8443/x", target("::1", "8443", "[::1]:8443", "/x", false)},
        {"https://icons.example", target("icons.example", "443", "icons.example", "/", true)},
        {"https://icons.example?q", target("icons.example", "443", "icons.example", "/?q", true)},
        {"https://icons.example:/a", target("icons.example", "443", "icons.example", "/a", true)},
        {"HTTPS://icons.example/a", target("icons.example", "443", "icons.example", "/a", true)},
        {"http://icons.example/a.png", std::nullopt},
        {"https://user:pass@icons.example/a.png", std::nullopt},
        {"https://@icons.example/a.png", std::nullopt},
        {"https://icons.example:99999/a.png", std::nullopt},
        {"https://icons.example:0/a.png", std::nullopt},
        {"https://ic%6fns.example/a.png", std::nullopt},
        {"https:///a.png", std::nullopt},
        {"https://icons.example/with space.png", std::nullopt},
        {"/a.png", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = parse_https_url(c.url);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.url;
        if (!got) continue;
        EXPECT_EQ(got->host, c.expected->host) << c.url;
        EXPECT_EQ(got->port, c.expected->port) << c.url;
        EXPECT_EQ(got->host_header, c.expected->host_header) << c.url;
        EXPECT_EQ(got->target, c.expected->target) << c.url;
        EXPECT_EQ(got->host_is_name, c.expected->host_is_name) << c.url;
    }
}

// Starts the executable on a directory with one icon, fetches through it trusting the CA it
// printed, and stops it. What went wrong, or nothing.
std::string check_server_process() {
    TempDir files;
    std::ofstream(files / "icon.png", std::ios::binary) << icon_bytes();
    // The executable that end-to-end runs start as the icon host.
    Process process(VORN_TEST_ICON_SERVER_EXE, {files.path().string()});
    const auto line = process.first_line(20s);
    if (!line) return "no first line";
    const auto space = line->find(' ');
    if (space == std::string::npos) return "no port and path in: " + *line;
    const std::string port = line->substr(0, space);
    const std::string ca_file = line->substr(space + 1);
    if (!fs::exists(ca_file)) return "no CA file " + ca_file;

    // Read by the first download of this process, which is this one.
    ::setenv("SSL_CERT_FILE", ca_file.c_str(), 1);
    TempDir cache_dir;
    ImageCache cache(cache_dir / "cache");
    if (fetch("https://localhost:" + port + "/icon.png", cache).bytes != icon_bytes()) {
        return "the icon did not come";
    }
    if (fetch("https://localhost:" + port + "/none.png", cache).bytes) return "a missing icon came";
    if (process.stop(SIGTERM) != 0) return "no clean exit on SIGTERM";
    if (fs::exists(ca_file)) return "the CA file was left behind";
    return "";
}

// The process-wide TLS context reads SSL_CERT_FILE once, so the check runs in a fresh child
// process that trusts the server's CA instead of this process's.
TEST(IconServerProcessDeathTest, ServesADirectoryToAClientThatTrustsItsCa) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const auto problem = check_server_process();
            std::cerr << problem << std::endl;
            std::exit(problem.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
