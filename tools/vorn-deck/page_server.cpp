/*
 * Answers the browser's requests on one port: files, demo icons, the opener's reports and the
 * deck's WebSocket. Each accepted connection runs serve_connection, which reads one request at a
 * time, checks its Host, and then either sends what route returns or hands the stream to
 * serve_page_socket for good. The connections share one Deck, which they reach through an opener's
 * report or a joined page.
 */
#include "page_server.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "accept_loop.hpp"
#include "http_files.hpp"
#include "web_session.hpp"

namespace vorn_deck {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
constexpr std::size_t largest_request_body = 64 * 1024;

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

Response answer(const Request& request, http::status status, std::string body,
                std::string_view type = "text/plain; charset=utf-8") {
    Response response(status, request.version());
    response.set(http::field::server, "vorn-deck");
    response.set(http::field::content_type, type);
    response.set(http::field::cache_control, "no-store");
    response.set("X-Content-Type-Options", "nosniff");
    response.keep_alive(request.keep_alive());
    response.body() = std::move(body);
    // The length is set from the full body before a HEAD answer drops it: a HEAD for a 1200-byte
    // file says Content-Length 1200 and sends no body.
    response.prepare_payload();
    if (request.method() == http::verb::head) response.body().clear();
    return response;
}

Response file_answer(const Request& request, const std::filesystem::path& file) {
    auto content = read_whole_file(file);
    if (!content) return answer(request, http::status::not_found, "not found\n");
    return answer(request, http::status::ok, std::move(*content), content_type(file));
}

Response route(const Request& request, Deck& deck, const PageSite& site) {
    const std::string_view target = request.target();
    if (request.method() == http::verb::post) {
        // An unset key turns the reports off; without the check, "/opened/" alone would match.
        if (!site.opener_key.empty() && target == "/opened/" + site.opener_key) {
            deck.open_url(request.body(), "the app key's opener");
            return answer(request, http::status::no_content, "");
        }
        return answer(request, http::status::not_found, "not found\n");
    }
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
        return answer(request, http::status::method_not_allowed, "method not allowed\n");
    }
    if (target == "/" || target.starts_with("/?")) {
        return file_answer(request, site.page_dir / "index.html");
    }
    // Browsers ask for it whatever the page names.
    if (target == "/favicon.ico") return file_answer(request, site.page_dir / "favicon.svg");
    if (target == "/kinds.json") return file_answer(request, site.kinds_file);
    if (auto file = file_below(target, "/plugin/"))
        return file_answer(request, site.plugin_dir / *file);
    if (auto file = file_below(target, "/icons/")) {
        if (site.icons) {
            // Icon keys begin with a slash, so it is put back: /icons/demo/items/x.png looks up
            // "/demo/items/x.png". generic_string gives forward slashes on Windows as well.
            auto it = site.icons->find("/" + file->generic_string());
            if (it != site.icons->end()) {
                return answer(request, http::status::ok, it->second, "image/png");
            }
        }
        return answer(request, http::status::not_found, "not found\n");
    }
    // The bare slash is the most general prefix, so this must stay behind the more specific ones.
    if (auto file = file_below(target, "/")) return file_answer(request, site.page_dir / *file);
    return answer(request, http::status::not_found, "not found\n");
}

asio::awaitable<void> serve_page_socket(beast::tcp_stream stream, Request request, Deck& deck) {
    WebSocket ws(std::move(stream));
    ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws.read_message_max(1024 * 1024);
    auto [ec] = co_await ws.async_accept(request, use_tuple);
    if (ec) co_return;
    auto outbox = std::make_shared<Outbox>(co_await asio::this_coro::executor);
    // The outbox stands for this page in the deck: the same pointer joins, accompanies each frame
    // and leaves. page_left comes only after the session is over, as its frames still name the
    // outbox.
    deck.page_joined(outbox);
    co_await run_session(ws, outbox, [&](std::string_view text) { deck.page_frame(outbox, text); });
    deck.page_left(outbox);
}

asio::awaitable<void> serve_connection(tcp::socket socket, Deck& deck, const PageSite& site) {
    beast::tcp_stream stream(std::move(socket));
    // Lives across requests because a read may already hold the start of the next one; the parser,
    // in contrast, serves one message and is made anew.
    beast::flat_buffer buffer;
    for (;;) {
        stream.expires_after(std::chrono::seconds(60));
        http::request_parser<http::string_body> parser;
        parser.body_limit(largest_request_body);
        auto [read_ec, n] = co_await http::async_read(stream, buffer, parser, use_tuple);
        if (read_ec) co_return;
        Request request = parser.release();

        if (!page_host_allowed(request[http::field::host], site.port)) {
            Response refused = answer(request, http::status::forbidden, "wrong host\n");
            refused.keep_alive(false);
            co_await http::async_write(stream, refused, use_tuple);
            co_return;
        }
        if (websocket::is_upgrade(request)) {
            // Browsers let a page of any origin try to open a WebSocket, so the Origin has to be
            // checked here.
            if (request.target() != "/events" ||
                !page_origin_allowed(request[http::field::origin], site.port)) {
                Response refused = answer(request, http::status::forbidden, "refused\n");
                refused.keep_alive(false);
                co_await http::async_write(stream, refused, use_tuple);
                co_return;
            }
            // The WebSocket has its own timeouts; the stream's 60-second deadline would otherwise
            // stay in force and cut the session.
            stream.expires_never();
            co_await serve_page_socket(std::move(stream), std::move(request), deck);
            co_return;
        }
        Response response = route(request, deck, site);
        auto [write_ec, written] = co_await http::async_write(stream, response, use_tuple);
        if (write_ec || !response.keep_alive()) break;
    }
    boost::system::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
}

}  // namespace

// The match is exact, port included: for port 8123 "localhost:8123" passes, while "localhost" and
// an empty field do not.
bool page_host_allowed(std::string_view host, unsigned short port) {
    const std::string suffix = ":" + std::to_string(port);
    return host == "127.0.0.1" + suffix || host == "localhost" + suffix;
}

bool page_origin_allowed(std::string_view origin, unsigned short port) {
    const std::string suffix = ":" + std::to_string(port);
    return origin == "http://127.0.0.1" + suffix || origin == "http://localhost" + suffix;
}

asio::awaitable<void> serve_page_port(tcp::acceptor& acceptor, Deck& deck, const PageSite& site) {
    // The lambda is no coroutine itself: the task it returns owns the socket and refers to deck
    // and site directly, not to the lambda's captures.
    co_await accept_connections(acceptor, "page connection", [&](tcp::socket socket) {
        return serve_connection(std::move(socket), deck, site);
    });
}

}  // namespace vorn_deck
