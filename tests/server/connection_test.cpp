// The companion server's connections over in-memory streams: every read, write and handshake
// that fails, every peer that vanishes and every refused upgrade ends that connection's task
// only, quietly or with one line on standard error, and the other connections go on.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/_experimental/test/stream.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/json/object.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "async/clock.hpp"
#include "host/dispatch_link.hpp"
#include "host/host_link.hpp"
#include "server/client_registry.hpp"
#include "server/connection_impl.hpp"
#include "server/http_session_impl.hpp"
#include "shared/plugin_state.hpp"
#include "support/link_rig.hpp"

namespace plugin::test {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using Client = websocket::stream<beast::test::stream>;

constexpr std::uint16_t port = 9120;

// What one side of a connection has seen so far.
struct Outcome {
    bool done = false;
    beast::error_code ec;
    std::exception_ptr failure;
};

struct Handshake {
    std::string target;
    std::string host;
    std::string origin;  // none when empty
};

Handshake to(std::string target, std::string host = "localhost:9120", std::string origin = {}) {
    return {std::move(target), std::move(host), std::move(origin)};
}

asio::awaitable<beast::error_code> open_client(Client& client, Handshake request,
                                               websocket::response_type& response) {
    if (!request.origin.empty()) {
        client.set_option(websocket::stream_base::decorator(
            [origin = request.origin](websocket::request_type& req) {
                req.set(http::field::origin, origin);
            }));
    }
    auto [ec] = co_await client.async_handshake(response, request.host, request.target,
                                                asio::as_tuple(asio::use_awaitable));
    co_return ec;
}

asio::awaitable<beast::error_code> send_text(Client& client, std::string text) {
    auto [ec, n] =
        co_await client.async_write(asio::buffer(text), asio::as_tuple(asio::use_awaitable));
    co_return ec;
}

// Reads frames into `frames` until the connection ends; returns how it ended.
asio::awaitable<beast::error_code> read_frames(Client& client, std::vector<std::string>& frames) {
    for (;;) {
        beast::flat_buffer buffer;
        auto [ec, n] = co_await client.async_read(buffer, asio::as_tuple(asio::use_awaitable));
        if (ec) co_return ec;
        frames.push_back(beast::buffers_to_string(buffer.data()));
    }
}

asio::awaitable<beast::error_code> close_client(Client& client) {
    auto [ec] = co_await client.async_close(websocket::close_code::normal,
                                            asio::as_tuple(asio::use_awaitable));
    co_return ec;
}

asio::awaitable<std::size_t> broadcast(std::shared_ptr<server::ClientRegistry> registry,
                                       std::string request) {
    co_return co_await registry->broadcast(std::move(request));
}

asio::awaitable<std::size_t> registry_size(std::shared_ptr<server::ClientRegistry> registry) {
    co_return co_await registry->size();
}

// Runs every handler that is ready, and those they make ready, until nothing moves: with
// in-memory streams on one thread, whatever has not happened by then waits for the test (or for
// a timer of many seconds).
void settle(asio::io_context& io) {
    for (;;) {
        io.restart();
        if (io.poll() == 0) return;
    }
}

// A web-app client of its own, on `io`, with the server's end of its stream.
struct Peer {
    explicit Peer(asio::io_context& io, beast::test::fail_count* fails = nullptr)
        : client(io),
          server_end(fails ? beast::test::stream(io, *fails, {}) : beast::test::stream(io)) {
        client.next_layer().connect(server_end);
    }

    Client client;
    beast::test::stream server_end;
    websocket::response_type response;
    std::vector<std::string> frames;
    Outcome served;     // the server's task
    Outcome handshake;  // each of the client's steps
    Outcome sent;
    Outcome reading;
    Outcome closed;
};

class InMemoryServer : public ::testing::Test {
protected:
    InMemoryServer() {
        // Paired clients: no "missing" write mixes with the commands the tests look for.
        host::DispatchLink(link_).global().merge(
            {{"tokens", {{"web", "W"}, {"steady", "S"}, {"stuck", "K"}}}});
    }

    ~InMemoryServer() override {
        for (auto& peer : peers_) peer->client.next_layer().close();
        settle(io_);
        settle(stuck_io_);
    }

    // A client whose server end is served on `io` (that of the fixture unless given).
    Peer& add_peer(beast::test::fail_count* fails = nullptr, asio::io_context* io = nullptr) {
        asio::io_context& on = io ? *io : io_;
        peers_.push_back(std::make_unique<Peer>(on, fails));
        Peer& peer = *peers_.back();
        asio::co_spawn(on, server::serve_http(std::move(peer.server_end), listener_),
                       [&peer](std::exception_ptr e) {
                           peer.served.done = true;
                           peer.served.failure = e;
                       });
        return peer;
    }

    template <class Awaitable>
    void spawn_step(Peer& peer, Outcome& outcome, Awaitable step) {
        asio::co_spawn(peer.client.get_executor(), std::move(step),
                       [&outcome](std::exception_ptr e, beast::error_code ec) {
                           outcome.done = true;
                           outcome.failure = e;
                           outcome.ec = ec;
                       });
    }

    void handshake(Peer& peer, Handshake request = to("/web")) {
        spawn_step(peer, peer.handshake, open_client(peer.client, request, peer.response));
    }
    void send(Peer& peer, std::string text) {
        spawn_step(peer, peer.sent, send_text(peer.client, std::move(text)));
    }
    void start_reading(Peer& peer) {
        spawn_step(peer, peer.reading, read_frames(peer.client, peer.frames));
    }
    void close(Peer& peer) { spawn_step(peer, peer.closed, close_client(peer.client)); }

    // A connected client that reads every frame sent to it.
    Peer& steady_peer() {
        Peer& peer = add_peer();
        handshake(peer, to("/steady"));
        settle(io_);
        EXPECT_FALSE(peer.handshake.ec) << peer.handshake.ec.message();
        start_reading(peer);
        return peer;
    }

    // Queues `request` to every registered connection; how many took it.
    std::size_t broadcast_now(const std::string& request) {
        return run_now(broadcast(registry_, request));
    }
    // How many connections are registered.
    std::size_t registered() { return run_now(registry_size(registry_)); }

    std::size_t run_now(asio::awaitable<std::size_t> count) {
        std::optional<std::size_t> result;
        asio::co_spawn(io_, std::move(count), [&result](std::exception_ptr e, std::size_t n) {
            EXPECT_FALSE(e);
            result = n;
        });
        settle(io_);
        EXPECT_TRUE(result);
        return result.value_or(0);
    }

    // The host commands queued since the last call, in one text.
    std::string take_commands() {
        std::string all;
        for (const auto& command : rig_.sent()) all += command + "\n";
        return all;
    }

    asio::io_context io_;
    asio::io_context stuck_io_;  // run only when a test says so
    LinkRig rig_{io_.get_executor(), std::make_shared<async::SteadyClock>(), "UUID"};
    const host::HostLink& link_ = rig_.link;
    std::shared_ptr<server::ClientRegistry> registry_ = std::make_shared<server::ClientRegistry>();
    std::shared_ptr<const server::Listener> listener_ =
        std::make_shared<const server::Listener>(server::Listener{link_,
                                                                  rig_.web_app,
                                                                  registry_,
                                                                  &rig_.state,
                                                                  port,
                                                                  {"https://app.vorn.test"},
                                                                  std::chrono::seconds(30)});
    std::vector<std::unique_ptr<beast::test::fail_count>> fails_;
    std::vector<std::unique_ptr<Peer>> peers_;
};

// Each read, write and teardown of the server's end fails in turn: the handshake (request read,
// response write), the client's message, the request written to it, the closing handshake.
TEST_F(InMemoryServer, EachFailingOperationEndsThatConnectionOnly) {
    Peer& steady = steady_peer();
    bool failed_in_handshake = false;
    bool failed_reading = false;
    bool failed_writing = false;
    std::size_t n = 1;
    for (;; ++n) {
        ASSERT_LT(n, 100u) << "the session never ran without a failure";
        SCOPED_TRACE("failing operation " + std::to_string(n));
        fails_.push_back(std::make_unique<beast::test::fail_count>(n));
        Peer& peer = add_peer(fails_.back().get());
        const std::string round = "round" + std::to_string(n);

        ::testing::internal::CaptureStderr();
        handshake(peer);
        settle(io_);
        ASSERT_TRUE(peer.handshake.done);
        const bool upgraded = !peer.handshake.ec;
        if (upgraded) {
            send(peer, R"({"action":"vorn:update","data":{"marker":")" + round + R"("}})");
            start_reading(peer);
            settle(io_);
        }
        const bool update_arrived = take_commands().find(round) != std::string::npos;
        if (upgraded) {
            broadcast_now(R"({"action":")" + round + R"("})");
            settle(io_);
            close(peer);
            settle(io_);
        }
        const std::string err = ::testing::internal::GetCapturedStderr();

        // The failing connection's task has ended without an exception, and taken its entry
        // with it; the other connection still gets every request.
        ASSERT_TRUE(peer.served.done);
        EXPECT_FALSE(peer.served.failure);
        EXPECT_EQ(registered(), 1u);
        const std::string after = R"({"action":"after)" + std::to_string(n) + R"("})";
        EXPECT_EQ(broadcast_now(after), 1u);
        ASSERT_FALSE(steady.frames.empty());
        EXPECT_NE(steady.frames.back().find("after" + std::to_string(n)), std::string::npos);

        const bool got_request =
            !peer.frames.empty() && peer.frames.front().find(round) != std::string::npos;
        // At most one line, and only for a request that could not be written.
        if (!err.empty()) {
            EXPECT_EQ(err, "websocket send error: " +
                               beast::error_code(beast::test::error::test_failure).message() +
                               "\n");
            EXPECT_TRUE(update_arrived);
            EXPECT_FALSE(got_request);
            failed_writing = true;
        }
        if (!upgraded) {
            EXPECT_FALSE(update_arrived);
            failed_in_handshake = true;
            continue;
        }
        if (!update_arrived) {
            failed_reading = true;
            continue;
        }
        const bool clean = got_request && !peer.closed.ec && err.empty();
        if (clean) break;
    }
    EXPECT_TRUE(failed_in_handshake);
    EXPECT_TRUE(failed_reading);
    EXPECT_TRUE(failed_writing);
}

// A peer that goes away in the middle of its request or of a frame ends its task quietly.
TEST_F(InMemoryServer, APeerGoneMidRequestOrMidFrameEndsOnlyItsTask) {
    Peer& steady = steady_peer();
    struct Case {
        const char* name;
        bool upgrade;     // whether the raw bytes follow a completed handshake
        std::string raw;  // what the peer writes before it goes
    } cases[] = {
        {"in the request line", false, "GET /web HT"},
        {"in the headers", false, "GET /web HTTP/1.1\r\nHost: localhost:9120\r\nUpgr"},
        {"in a frame header", true, "\x81"},
        {"in a frame's mask", true, std::string("\x81\xe4\x01\x02", 4)},
        {"in a frame's payload", true, std::string("\x81\xe4\x01\x02\x03\x04", 6) + "0123456789"},
        {"in a fragmented message", true,
         std::string("\x01\x83\x01\x02\x03\x04", 6) + "abc" + "\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Peer& peer = add_peer();
        if (c.upgrade) {
            handshake(peer);
            settle(io_);
            ASSERT_FALSE(peer.handshake.ec) << peer.handshake.ec.message();
        }
        ::testing::internal::CaptureStderr();
        asio::write(peer.client.next_layer(), asio::buffer(c.raw));
        peer.client.next_layer().close();
        settle(io_);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        ASSERT_TRUE(peer.served.done);
        EXPECT_FALSE(peer.served.failure);
        EXPECT_EQ(registered(), 1u);
        EXPECT_EQ(broadcast_now(R"({"action":"next"})"), 1u);
    }
    EXPECT_EQ(steady.frames.size(), std::size(cases));
    EXPECT_EQ(take_commands(), "");
}

// A refused upgrade gets its status, then the end of the stream; the id never reaches the host
// nor the registry.
TEST_F(InMemoryServer, ARefusedUpgradeGetsItsStatusAndEnds) {
    struct Case {
        const char* name;
        Handshake request;
        http::status status;
    } cases[] = {
        {"a rebound name", to("/web", "evil.example:9120"), http::status::forbidden},
        {"another port", to("/web", "localhost:9121"), http::status::forbidden},
        {"a signed port", to("/web", "localhost:+9120"), http::status::forbidden},
        {"another site",
         {"/web", "127.0.0.1:9120", "https://evil.example"},
         http::status::forbidden},
        {"an id too long", to("/" + std::string(257, 'a')), http::status::uri_too_long},
        {"an id not UTF-8", to("/web\xc0\xaf"), http::status::bad_request},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Peer& peer = add_peer();
        handshake(peer, c.request);
        settle(io_);
        ASSERT_TRUE(peer.handshake.done);
        EXPECT_EQ(peer.handshake.ec, websocket::error::upgrade_declined);
        EXPECT_EQ(peer.response.result(), c.status);
        ASSERT_TRUE(peer.served.done);
        EXPECT_FALSE(peer.served.failure);
        char byte = 0;
        beast::error_code ec;
        peer.client.next_layer().read_some(asio::buffer(&byte, 1), ec);
        EXPECT_EQ(ec, asio::error::eof);
    }
    // Not an upgrade at all.
    Peer& plain = add_peer();
    asio::write(plain.client.next_layer(),
                asio::buffer(std::string("GET /web HTTP/1.1\r\nHost: localhost:9120\r\n\r\n")));
    settle(io_);
    ASSERT_TRUE(plain.served.done);
    EXPECT_EQ(plain.client.next_layer().str().substr(0, 12), "HTTP/1.1 426");

    EXPECT_EQ(registered(), 0u);
    EXPECT_EQ(broadcast_now(R"({"action":"nobody"})"), 0u);
    EXPECT_EQ(take_commands(), "");
}

// A client that takes no frames while more than the queue's limit pile up for it is dropped
// with one line; the client that reads gets them all.
TEST_F(InMemoryServer, AClientWhoseQueueOverflowsIsDroppedWithOneLine) {
    Peer& steady = steady_peer();
    Peer& stuck = add_peer(nullptr, &stuck_io_);
    handshake(stuck, to("/stuck"));
    settle(stuck_io_);
    ASSERT_FALSE(stuck.handshake.ec) << stuck.handshake.ec.message();
    start_reading(stuck);
    settle(stuck_io_);

    // The stuck connection's writer runs on stuck_io_, which stands still meanwhile.
    const server::FrameLimits limits;
    for (std::size_t i = 0; i < limits.frames; ++i) {
        ASSERT_EQ(broadcast_now(R"({"action":"r)" + std::to_string(i) + R"("})"), 2u);
    }
    EXPECT_EQ(broadcast_now(R"({"action":"one too many"})"), 1u);
    EXPECT_EQ(steady.frames.size(), limits.frames + 1);
    EXPECT_FALSE(stuck.served.done);

    ::testing::internal::CaptureStderr();
    settle(stuck_io_);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "web-app client dropped: more than 1024 frames or 1048576 bytes waiting to "
              "be sent\n");
    ASSERT_TRUE(stuck.served.done);
    EXPECT_FALSE(stuck.served.failure);
    EXPECT_TRUE(stuck.frames.empty());
    EXPECT_TRUE(stuck.reading.done);
    EXPECT_EQ(registered(), 1u);

    // The others go on, and the same client may come back.
    Peer& back = add_peer();
    handshake(back, to("/stuck"));
    settle(io_);
    ASSERT_FALSE(back.handshake.ec);
    start_reading(back);
    settle(io_);
    EXPECT_EQ(broadcast_now(R"({"action":"welcome back"})"), 2u);
    ASSERT_EQ(back.frames.size(), 1u);
    EXPECT_NE(back.frames.front().find(R"("token": "K")"), std::string::npos) << back.frames[0];
}

}  // namespace
}  // namespace plugin::test
