// vorn-deck-open URL: the program the plugin starts to open an address while it runs in the
// simulator. Instead of opening a browser it tells the simulator's page, which shows the
// address, by a POST to the address in VORN_DECK_OPENER.
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/url/parse.hpp>
#include <cstdlib>
#include <iostream>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

// Exits with 0 when the simulator accepted the address, 2 when the arguments or the environment
// are unusable, and 1 when the exchange fails or is refused.
int main(int argc, char** argv) {
    const char* opener = std::getenv("VORN_DECK_OPENER");
    if (argc != 2 || !opener) {
        std::cerr
            << "usage: VORN_DECK_OPENER=http://127.0.0.1:PORT/opened/KEY vorn-deck-open URL\n";
        return 2;
    }
    // target only views the text of opener, so the parts passed on below are copied into strings.
    auto target = boost::urls::parse_absolute_uri(opener);
    if (!target || target->scheme() != "http") {
        std::cerr << "vorn-deck-open: VORN_DECK_OPENER is not an http address\n";
        return 2;
    }
    try {
        asio::io_context io;
        asio::ip::tcp::resolver resolver(io);
        beast::tcp_stream stream(io);
        stream.expires_after(std::chrono::seconds(5));
        // resolve may give several endpoints, and connect tries them in turn until one answers. An
        // address without a port uses 80.
        stream.connect(resolver.resolve(std::string(target->encoded_host()),
                                        target->has_port() ? std::string(target->port()) : "80"));
        http::request<http::string_body> request(http::verb::post,
                                                 std::string(target->encoded_path()), 11);
        // The port belongs in Host: the page server compares the header with its own host and port
        // and answers 403 otherwise.
        request.set(http::field::host, std::string(target->encoded_host_and_port()));
        request.set(http::field::content_type, "text/plain");
        request.body() = argv[1];
        // Sets Content-Length from the body, so the body must be in place first.
        request.prepare_payload();
        http::write(stream, request);
        beast::flat_buffer buffer;
        http::response<http::string_body> response;
        http::read(stream, buffer, response);
        // Integer division keeps the class of the status: 204 gives 2 and exit code 0, 403 gives 4
        // and exit code 1.
        return response.result_int() / 100 == 2 ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "vorn-deck-open: " << e.what() << '\n';
        return 1;
    }
}
