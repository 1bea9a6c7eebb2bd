#include "net/https_get.hpp"

#include <openssl/ssl.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/system/system_error.hpp>
#include <boost/url/parse.hpp>
#include <charconv>
#include <memory>
#include <mutex>

#include "async/report_failure.hpp"
#include "platform/system_trust.hpp"

namespace plugin::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
namespace urls = boost::urls;
using boost::system::error_code;

namespace {

// Operations awaited with this token hand back their error_code as the first tuple element instead
// of throwing, so each step can turn a failure into an empty result.
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
constexpr std::uint32_t header_limit = 64 * 1024;

using Result = std::optional<std::string>;

// What a download task shares with the fetch that started it, which may have given up on it.
struct DownloadRun {
    explicit DownloadRun(asio::any_io_executor ex) : done(std::move(ex), 1) {}
    std::mutex mutex;
    // Written before `done` is signalled and read only after the signal arrives; still empty then
    // if the download failed.
    Result result;
    // Capacity one: the signal of a download that lost the race waits there and dies with it.
    asio::experimental::concurrent_channel<void(error_code)> done;
};

ssl::context& client_context() {
    static ssl::context context = [] {
        ssl::context made(ssl::context::tls_client);
        error_code ec;
        platform::trust_system_roots(made.native_handle());
        made.set_verify_mode(ssl::verify_peer, ec);
        SSL_CTX_set_min_proto_version(made.native_handle(), TLS1_2_VERSION);
        return made;
    }();
    return context;
}

// The download itself. The tcp_stream's deadline covers connection, TLS, request and response;
// name resolution cannot be interrupted, which is why `https_get` races this task with a timer.
asio::awaitable<Result> download(const HttpsTarget& t, std::size_t max_body,
                                 std::chrono::steady_clock::time_point deadline) {
    auto ex = co_await asio::this_coro::executor;
    asio::ip::tcp::resolver resolver(ex);
    auto [resolve_ec, endpoints] = co_await resolver.async_resolve(t.host, t.port, use_tuple);
    // Resolution may finish long after the timer has fired; connecting then would be work nobody
    // waits for.
    if (resolve_ec || std::chrono::steady_clock::now() >= deadline) co_return std::nullopt;

    beast::ssl_stream<beast::tcp_stream> stream(ex, client_context());
    // Server name indication carries names, not addresses, so a URL with a literal IP skips it.
    // The call returns 1 on success.
    if (t.host_is_name && SSL_set_tlsext_host_name(stream.native_handle(), t.host.c_str()) != 1) {
        co_return std::nullopt;
    }
    error_code ec;
    stream.set_verify_mode(ssl::verify_peer, ec);
    if (ec) co_return std::nullopt;
    // verify_peer alone checks the certificate chain; this callback ties the certificate to the
    // requested host. It must be in place before the handshake.
    stream.set_verify_callback(ssl::host_name_verification(t.host), ec);
    if (ec) co_return std::nullopt;

    // An absolute time set once, so a host that trickles bytes cannot extend it.
    beast::get_lowest_layer(stream).expires_at(deadline);
    auto [connect_ec, endpoint] =
        co_await beast::get_lowest_layer(stream).async_connect(endpoints, use_tuple);
    if (connect_ec) co_return std::nullopt;
    auto [handshake_ec] = co_await stream.async_handshake(ssl::stream_base::client, use_tuple);
    if (handshake_ec) co_return std::nullopt;

    // 11 stands for HTTP/1.1, which requires the Host field set next.
    http::request<http::empty_body> request{http::verb::get, t.target, 11};
    request.set(http::field::host, t.host_header);
    auto [write_ec, written] = co_await http::async_write(stream, request, use_tuple);
    if (write_ec) co_return std::nullopt;

    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.header_limit(header_limit);
    parser.body_limit(max_body);
    // Reading the header separately lets a 404 end here without fetching its body. `buffer` may
    // already hold the first body bytes, so the second read has to continue with the same buffer
    // and parser.
    auto [header_ec, header_bytes] =
        co_await http::async_read_header(stream, buffer, parser, use_tuple);
    if (header_ec) co_return std::nullopt;
    const unsigned status = parser.get().result_int();
    if (status < 200 || status > 299) co_return std::nullopt;
    auto [body_ec, body_bytes] = co_await http::async_read(stream, buffer, parser, use_tuple);
    if (body_ec) co_return std::nullopt;
    // No TLS shutdown: the response is complete, and a host that never answers close_notify
    // would only hold the connection.
    co_return std::move(parser.release().body());
}

// Takes its arguments by value because it can outlive the coroutine that started it.
asio::awaitable<void> run_download(HttpsTarget t, std::size_t max_body,
                                   std::chrono::steady_clock::time_point deadline,
                                   std::shared_ptr<DownloadRun> run) {
    auto result = co_await download(t, max_body, deadline);
    {
        std::lock_guard lock(run->mutex);
        run->result = std::move(result);
    }
    // Sent after the lock is released, so the woken waiter need not block on it. try_send does not
    // wait, so the task ends even if nobody receives.
    run->done.try_send(error_code{});
}

asio::awaitable<Result> race_download(HttpsTarget t, DownloadLimits limits) {
    auto ex = co_await asio::this_coro::executor;
    // Fixed once and given to both the task and the timer, so time spent before the connection
    // counts against the same limit.
    const auto deadline = std::chrono::steady_clock::now() + limits.deadline;
    auto run = std::make_shared<DownloadRun>(ex);
    asio::co_spawn(ex, run_download(std::move(t), limits.max_body, deadline, run),
                   async::report_failure("icon download"));
    asio::steady_timer timer(ex, deadline);
    // wait_for_one cancels the slower operation, and order[0] is the index of the one that
    // finished first: 0 for the signal, 1 for the timer. With a limit of 10 seconds and a resolver
    // stuck for 30, the timer wins at 10 and the caller gets nothing; the task stops at its own
    // deadline check at 30.
    auto [order, done_ec, timer_ec] =
        co_await asio::experimental::make_parallel_group(run->done.async_receive(asio::deferred),
                                                         timer.async_wait(asio::deferred))
            .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
    if (order[0] != 0 || done_ec) co_return std::nullopt;
    std::lock_guard lock(run->mutex);
    co_return std::move(run->result);
}

}  // namespace

// Works on a view into `url` and copies each accepted part out, so the result does not depend on
// the argument's lifetime.
std::optional<HttpsTarget> parse_https_url(std::string_view url) {
    auto parsed = urls::parse_uri(url);
    if (!parsed) return std::nullopt;
    const urls::url_view& u = *parsed;
    if (u.scheme_id() != urls::scheme::https || u.has_userinfo()) return std::nullopt;

    HttpsTarget t;
    switch (u.host_type()) {
        case urls::host_type::name:
            // A percent-encoded name is no name a certificate would carry.
            t.host = std::string(u.encoded_host());
            if (t.host.find('%') != std::string::npos) return std::nullopt;
            t.host_is_name = true;
            break;
        case urls::host_type::ipv4:
        case urls::host_type::ipv6:
            t.host = u.host_address();
            break;
        default:
            return std::nullopt;
    }
    if (t.host.empty()) return std::nullopt;

    t.host_header = std::string(u.encoded_host());
    if (u.has_port() && !u.port().empty()) {
        // Checked here: Boost.URL 1.81's port_number() wraps values over 65535.
        const std::string_view digits(u.port().data(), u.port().size());
        unsigned long number = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // The whole text must be a number from 1 to 65535: 0 and 70000 are refused, and so is a
        // value too large for from_chars.
        if (error != std::errc{} || end != digits.data() + digits.size() || number == 0 ||
            number > 65535) {
            return std::nullopt;
        }
        t.port = std::to_string(number);
        t.host_header += ':' + t.port;
    } else {
        t.port = "443";
    }

    // Boost.URL 1.81 takes "https://host:1a.png" as port 1 and path "a.png"; after an
    // authority the path must be empty or begin with "/".
    if (!u.encoded_path().empty() && !u.encoded_path().starts_with('/')) return std::nullopt;
    t.target = std::string(u.encoded_target());
    if (u.encoded_path().empty()) t.target.insert(0, "/");
    return t;
}

asio::awaitable<std::optional<std::string>> https_get(std::string url, DownloadLimits limits) {
    auto target = parse_https_url(url);
    if (!target) co_return std::nullopt;
    try {
        co_return co_await race_download(std::move(*target), limits);
    } catch (const boost::system::system_error&) {
        // Only the cancellation of the calling task ends up here.
        co_return std::nullopt;
    }
}

}  // namespace plugin::net
