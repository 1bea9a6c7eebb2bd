/*
 * Serves the drawn icons over HTTPS from memory. An accepted socket gets a TLS handshake, then a
 * loop that reads a request, looks its path up in the shared IconSet, logs the outcome to the deck
 * and replies, until the client or an error ends it. The certificate comes from the LocalCa, so a
 * client has to trust that CA.
 */
#include "icon_host.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include "accept_loop.hpp"

namespace vorn_deck {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

asio::awaitable<void> serve_connection(tcp::socket socket, ssl::context& tls, const IconSet& icons,
                                       Deck& deck) {
    beast::ssl_stream<beast::tcp_stream> stream(std::move(socket), tls);
    auto& lowest = beast::get_lowest_layer(stream);
    lowest.expires_after(std::chrono::seconds(30));
    auto [handshake_ec] = co_await stream.async_handshake(ssl::stream_base::server, use_tuple);
    if (handshake_ec) co_return;
    // Kept outside the loop because a read may take in bytes of the following request, which the
    // next round needs.
    beast::flat_buffer buffer;
    for (;;) {
        // Renewed for each round, so the limit covers one request and its reply, not the whole
        // connection.
        lowest.expires_after(std::chrono::seconds(30));
        http::request<http::string_body> request;
        auto [read_ec, n] = co_await http::async_read(stream, buffer, request, use_tuple);
        if (read_ec) break;
        const std::string target(request.target());
        // Without a '?' find gives npos, and substr then keeps the whole target.
        const std::string path = target.substr(0, target.find('?'));
        const auto it = icons.find(path);
        // Another method, HEAD included, gets 404 even for a known path.
        const bool found = it != icons.end() && request.method() == http::verb::get;
        http::response<http::string_body> response(
            found ? http::status::ok : http::status::not_found, request.version());
        response.set(http::field::server, "vorn-deck icon host");
        response.set(http::field::content_type, found ? "image/png" : "text/plain");
        response.body() = found ? it->second : std::string("not found\n");
        response.keep_alive(request.keep_alive());
        // Sets the length header from the body, so it has to follow the body's assignment.
        response.prepare_payload();
        deck.log("icon host", std::string(request.method_string()) + " " + target + " " +
                                  std::to_string(response.result_int()));
        auto [write_ec, written] = co_await http::async_write(stream, response, use_tuple);
        if (write_ec || !response.keep_alive()) break;
    }
    // A short limit of its own, so that a silent client cannot hold up the TLS goodbye.
    lowest.expires_after(std::chrono::seconds(5));
    co_await stream.async_shutdown(use_tuple);
}

}  // namespace

ssl::context icon_host_tls(const LocalCa& ca) {
    const auto issued = ca.issue({"localhost"}, {"127.0.0.1"});
    ssl::context tls(ssl::context::tls_server);
    tls.use_certificate_chain(asio::buffer(issued.certificate_pem));
    tls.use_private_key(asio::buffer(issued.private_key_pem), ssl::context::pem);
    return tls;
}

asio::awaitable<void> serve_icon_host(tcp::acceptor& acceptor, ssl::context& tls,
                                      const IconSet& icons, Deck& deck) {
    co_await accept_connections(acceptor, "icon host connection", [&](tcp::socket socket) {
        return serve_connection(std::move(socket), tls, icons, deck);
    });
}

}  // namespace vorn_deck
