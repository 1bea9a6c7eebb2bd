/*
 * Runs the host's WebSocket server and four clients on one io_context over loopback, and checks
 * which first frames are let in. The deck is told the expected UUID before any client connects.
 * The clients go one after the other and leave what they saw in a shared list, which the test
 * reads once the context has run. Their sockets stay open until the last one is answered, because
 * the fourth case needs the third still registered.
 */
#include "host_server.hpp"

#include <gtest/gtest.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/json/parse.hpp>

#include "temp_folder.hpp"
#include "web_session.hpp"

namespace vorn_deck {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace json = boost::json;
using tcp = asio::ip::tcp;
// Errors come back as a value beside the byte count instead of being thrown, so a close can be
// examined as a result.
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// What a client saw after sending its first frame: the first frame back, or the close code.
struct Seen {
    // Empty when the server closed the connection.
    std::string frame;
    std::optional<websocket::close_code> closed;
};

asio::awaitable<Seen> connect_and_send(unsigned short port, std::string first,
                                       std::shared_ptr<WebSocket>& keep) {
    auto ws = std::make_shared<WebSocket>(co_await asio::this_coro::executor);
    // The caller's copy keeps the connection open after this coroutine returns; otherwise the
    // socket would be destroyed with the coroutine frame.
    keep = ws;
    co_await beast::get_lowest_layer(*ws).async_connect(
        tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), asio::use_awaitable);
    co_await ws->async_handshake("127.0.0.1:" + std::to_string(port), "/", asio::use_awaitable);
    co_await ws->async_write(asio::buffer(first), asio::use_awaitable);
    beast::flat_buffer buffer;
    auto [ec, n] = co_await ws->async_read(buffer, use_tuple);
    // This error means the closing handshake took place, so reason() holds the code the server
    // sent. Other errors are thrown and end the test.
    if (ec == websocket::error::closed)
        co_return Seen{{}, static_cast<websocket::close_code>(ws->reason().code)};
    if (ec) throw boost::system::system_error(ec);
    co_return Seen{beast::buffers_to_string(buffer.data()), std::nullopt};
}

// Four clients one after the other: two wrong first frames, the plugin, the plugin again.
asio::awaitable<void> four_clients(unsigned short port, tcp::acceptor& acceptor,
                                   std::vector<std::shared_ptr<WebSocket>>& clients,
                                   std::vector<Seen>& seen) {
    seen.push_back(co_await connect_and_send(port, R"({"event":"registerPlugin","uuid":"WRONG"})",
                                             clients[0]));
    // The right UUID in another event is not a registration, so this client is refused too.
    seen.push_back(co_await connect_and_send(
        port, R"({"event":"getGlobalSettings","context":"FEEDC0DE"})", clients[1]));
    seen.push_back(co_await connect_and_send(
        port, R"({"event":"registerPlugin","uuid":"FEEDC0DE"})", clients[2]));
    // The plugin is registered: the same registration again is refused.
    seen.push_back(co_await connect_and_send(
        port, R"({"event":"registerPlugin","uuid":"FEEDC0DE"})", clients[3]));
    // Closing the acceptor cancels a pending accept, and closing the clients ends their
    // connections, so the context can run out of work before its time limit.
    acceptor.close();
    for (auto& c : clients) beast::get_lowest_layer(*c).close();
}

TEST(HostPort, AConnectionThatDoesNotRegisterAsExpectedIsClosedAndTheExpectedOneIsServed) {
    test::TempFolder folder;
    asio::io_context io;
    Deck deck(parse_manifest(R"({"UUID":"com.vorn.streamdeck","CodePath":"p","Actions":[]})"),
              DeckStore(folder / "deck.json"),
              deck_from_layouts({{"xl", R"({"rows":1,"columns":1})"}}), PageConfig{});
    deck.plugin_starting("FEEDC0DE");
    // Port 0 lets the system pick a free port, which is read back below. The acceptor listens from
    // here on, so a client can connect before the server first accepts.
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    const unsigned short port = acceptor.local_endpoint().port();
    asio::co_spawn(io, serve_host_port(acceptor, deck), report_failure("host port"));

    // The slots exist up front because the coroutines hold references to the elements, which
    // growing the vector could move.
    std::vector<std::shared_ptr<WebSocket>> clients(4);
    std::vector<Seen> seen;
    asio::co_spawn(io, four_clients(port, acceptor, clients, seen), [](std::exception_ptr e) {
        // Rethrowing carries a client's failure out of run_for and into the test.
        if (e) std::rethrow_exception(e);
    });
    io.run_for(std::chrono::seconds(30));

    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].closed, websocket::close_code::policy_error);
    EXPECT_EQ(seen[1].closed, websocket::close_code::policy_error);
    ASSERT_FALSE(seen[2].closed);
    EXPECT_EQ(json::parse(seen[2].frame).at("event"), "deviceDidConnect");
    // The repeated registration carries the expected UUID and is closed with normal, not with the
    // policy_error of the first two.
    EXPECT_EQ(seen[3].closed, websocket::close_code::normal);
}

}  // namespace
}  // namespace vorn_deck
