#include "support/icon_server.hpp"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <array>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace plugin::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct X509Free {
    void operator()(X509* p) const { X509_free(p); }
};
struct BioFree {
    void operator()(BIO* p) const { BIO_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Cert = std::unique_ptr<X509, X509Free>;
using Bio = std::unique_ptr<BIO, BioFree>;

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test CA: ") + what + " failed");
}

Pkey make_key() {
    Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    check(key != nullptr, "key generation");
    return key;
}

void add_extension(X509* cert, X509V3_CTX* ctx, int nid, const std::string& value) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value.c_str());
    check(ext != nullptr, "extension");
    const int added = X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
    check(added == 1, "adding an extension");
}

// A version 3 certificate for `key`, not yet extended or signed.
Cert make_certificate(EVP_PKEY* key, const std::string& common_name) {
    Cert cert(X509_new());
    check(cert != nullptr, "X509_new");
    check(X509_set_version(cert.get(), X509_VERSION_3) == 1, "version");
    unsigned char serial[8];
    check(RAND_bytes(serial, sizeof serial) == 1, "serial");
    serial[0] &= 0x7f;
    std::uint64_t number = 0;
    for (unsigned char b : serial) number = (number << 8) | b;
    check(ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert.get()), number) == 1, "serial");
    check(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) != nullptr, "notBefore");
    check(X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600) != nullptr, "notAfter");
    check(X509_set_pubkey(cert.get(), key) == 1, "public key");
    X509_NAME* name = X509_get_subject_name(cert.get());
    check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                     reinterpret_cast<const unsigned char*>(common_name.c_str()),
                                     -1, -1, 0) == 1,
          "subject");
    return cert;
}

std::string bio_text(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(size));
}

std::string certificate_to_pem(X509* cert) {
    Bio bio(BIO_new(BIO_s_mem()));
    check(bio && PEM_write_bio_X509(bio.get(), cert) == 1, "certificate PEM");
    return bio_text(bio.get());
}

std::string key_to_pem(EVP_PKEY* key) {
    Bio bio(BIO_new(BIO_s_mem()));
    check(
        bio && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
        "key PEM");
    return bio_text(bio.get());
}

}  // namespace

struct TestCa::Keys {
    Pkey key;
    Cert cert;
};

TestCa::TestCa(const std::string& common_name) : keys_(std::make_unique<Keys>()) {
    keys_->key = make_key();
    keys_->cert = make_certificate(keys_->key.get(), common_name);
    X509* cert = keys_->cert.get();
    check(X509_set_issuer_name(cert, X509_get_subject_name(cert)) == 1, "issuer");
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    add_extension(cert, &ctx, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert, &ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
    add_extension(cert, &ctx, NID_subject_key_identifier, "hash");
    check(X509_sign(cert, keys_->key.get(), EVP_sha256()) > 0, "signing the CA");
    certificate_pem_ = certificate_to_pem(cert);
}

TestCa::~TestCa() = default;

void TestCa::write_certificate(const std::filesystem::path& file) const {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << certificate_pem_;
    out.close();
    if (!out) throw std::runtime_error("test CA: cannot write " + file.string());
}

TestCa::Issued TestCa::issue(const std::vector<std::string>& dns_names,
                             const std::vector<std::string>& ip_addresses) const {
    std::string names;
    for (const auto& n : dns_names) names += (names.empty() ? "DNS:" : ",DNS:") + n;
    for (const auto& a : ip_addresses) names += (names.empty() ? "IP:" : ",IP:") + a;
    check(!names.empty(), "a certificate needs a name;");

    Pkey key = make_key();
    Cert cert =
        make_certificate(key.get(), dns_names.empty() ? ip_addresses.front() : dns_names.front());
    check(X509_set_issuer_name(cert.get(), X509_get_subject_name(keys_->cert.get())) == 1,
          "issuer");
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, keys_->cert.get(), cert.get(), nullptr, nullptr, 0);
    add_extension(cert.get(), &ctx, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(cert.get(), &ctx, NID_key_usage, "critical,digitalSignature");
    add_extension(cert.get(), &ctx, NID_ext_key_usage, "serverAuth");
    add_extension(cert.get(), &ctx, NID_subject_key_identifier, "hash");
    add_extension(cert.get(), &ctx, NID_authority_key_identifier, "keyid:always");
    add_extension(cert.get(), &ctx, NID_subject_alt_name, names);
    check(X509_sign(cert.get(), keys_->key.get(), EVP_sha256()) > 0, "signing a certificate");
    return {certificate_to_pem(cert.get()), key_to_pem(key.get())};
}

namespace detail {

// Member order matters for the end: the io_context goes before the rest, destroying the
// coroutine frames of connections still open, which use the TLS context.
struct IconServerState {
    mutable std::mutex mutex;
    std::map<std::string, IconRoute> routes;
    std::map<std::string, std::size_t> counts;
    std::size_t connections = 0;
    std::size_t requests = 0;

    std::filesystem::path files;
    unsigned short port = 0;
    ssl::context tls{ssl::context::tls_server};
    std::once_flag stopped;
    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::thread thread;
};

}  // namespace detail

using detail::IconServerState;

namespace {

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
constexpr std::size_t chunk_size = 64 * 1024;

std::optional<std::string> read_served_file(const std::filesystem::path& root,
                                            std::string_view path) {
    if (root.empty() || path.find('\0') != std::string_view::npos) return std::nullopt;
    const std::filesystem::path relative = std::filesystem::path(path).relative_path();
    for (const auto& part : relative) {
        if (part == "..") return std::nullopt;
    }
    const auto file = root / relative;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

IconRoute answer_for(IconServerState& state, const std::string& target) {
    const std::string path = target.substr(0, target.find('?'));
    {
        std::lock_guard lock(state.mutex);
        ++state.requests;
        ++state.counts[target];
        if (auto it = state.routes.find(target); it != state.routes.end()) return it->second;
        if (auto it = state.routes.find(path); it != state.routes.end()) return it->second;
    }
    if (auto content = read_served_file(state.files, path)) return IconRoute::ok(*content);
    return IconRoute::answer(404, "not found");
}

std::string response_head(const IconRoute& route, std::size_t body_size) {
    std::string head = "HTTP/1.1 " + std::to_string(route.status) + " " +
                       std::string(http::obsolete_reason(http::int_to_status(route.status))) +
                       "\r\nServer: vorn-test-icon-server\r\nConnection: close\r\n";
    if (!route.location.empty()) head += "Location: " + route.location + "\r\n";
    if (route.chunked) {
        head += "Transfer-Encoding: chunked\r\n";
    } else {
        head += "Content-Length: " + std::to_string(body_size) + "\r\n";
    }
    return head + "\r\n";
}

std::string chunk(std::string_view data) {
    char size[32];
    const int n = std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    std::string out(size, static_cast<std::size_t>(n));
    out.append(data).append("\r\n");
    return out;
}

asio::awaitable<void> pause(std::chrono::milliseconds duration) {
    if (duration.count() <= 0) co_return;
    asio::steady_timer timer(co_await asio::this_coro::executor, duration);
    co_await timer.async_wait(use_tuple);
}

// The bytes of the response after its head: the body, or its chunks and the last chunk.
std::string encode_body(const IconRoute& route, std::string_view body) {
    if (!route.chunked) return std::string(body);
    std::string out;
    for (std::size_t at = 0; at < body.size(); at += chunk_size) {
        out += chunk(body.substr(at, chunk_size));
    }
    return out + "0\r\n\r\n";
}

asio::awaitable<void> serve(IconServerState* state, tcp::socket socket) {
    beast::ssl_stream<beast::tcp_stream> stream(std::move(socket), state->tls);
    auto& lowest = beast::get_lowest_layer(stream);
    lowest.expires_after(std::chrono::seconds(30));
    auto [handshake_ec] = co_await stream.async_handshake(ssl::stream_base::server, use_tuple);
    if (handshake_ec) co_return;
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    auto [read_ec, read] = co_await http::async_read(stream, buffer, request, use_tuple);
    if (read_ec) co_return;
    const IconRoute route = answer_for(*state, std::string(request.target()));

    lowest.expires_never();
    co_await pause(route.delay);
    const std::string body = route.huge_body ? std::string(route.huge_body, 'x') : route.body;
    const std::string head = response_head(route, body.size());
    const std::size_t body_start = head.size();
    const std::string response = head + encode_body(route, body);
    // Everything up to `first` goes out at once; the rest after the stall, if any.
    std::size_t first = response.size();
    if (route.cut_body) first = std::min(body_start + *route.cut_body, response.size());
    if (route.stall.count() > 0) first = body_start + (response.size() - body_start) / 2;

    auto [ec, n] =
        co_await asio::async_write(stream, asio::buffer(response.data(), first), use_tuple);
    if (ec) co_return;
    if (route.cut_body) {
        boost::system::error_code ignored;
        lowest.socket().shutdown(tcp::socket::shutdown_both, ignored);
        co_return;
    }
    if (first < response.size()) {
        co_await pause(route.stall);
        auto [rest_ec, rest] = co_await asio::async_write(
            stream, asio::buffer(response.data() + first, response.size() - first), use_tuple);
        if (rest_ec) co_return;
    }
    lowest.expires_after(std::chrono::seconds(5));
    co_await stream.async_shutdown(use_tuple);
}

void report(std::exception_ptr e) {
    if (!e) return;
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        std::cerr << "icon server: " << ex.what() << '\n';
    }
}

asio::awaitable<void> accept_loop(IconServerState* state) {
    for (;;) {
        auto [ec, socket] = co_await state->acceptor.async_accept(use_tuple);
        if (ec) co_return;
        {
            std::lock_guard lock(state->mutex);
            ++state->connections;
        }
        asio::co_spawn(state->io, serve(state, std::move(socket)), report);
    }
}

}  // namespace

IconServer::IconServer(const TestCa& ca, IconServerOptions options)
    : state_(std::make_unique<IconServerState>()) {
    const auto issued = ca.issue(options.dns_names, options.ip_addresses);
    state_->tls.use_certificate_chain(asio::buffer(issued.certificate_pem));
    state_->tls.use_private_key(asio::buffer(issued.private_key_pem), ssl::context::pem);
    state_->files = options.files;

    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), options.port);
    state_->acceptor.open(endpoint.protocol());
    state_->acceptor.set_option(tcp::acceptor::reuse_address(true));
    state_->acceptor.bind(endpoint);
    state_->acceptor.listen();
    state_->port = state_->acceptor.local_endpoint().port();

    asio::co_spawn(state_->io, accept_loop(state_.get()), report);
    state_->thread = std::thread([state = state_.get()] { state->io.run(); });
}

IconServer::~IconServer() {
    stop();
}

void IconServer::stop() {
    std::call_once(state_->stopped, [this] {
        asio::post(state_->io, [state = state_.get()] {
            boost::system::error_code ignored;
            state->acceptor.close(ignored);
            state->io.stop();
        });
        if (state_->thread.joinable()) state_->thread.join();
    });
}

void IconServer::set_route(const std::string& target, IconRoute route) {
    std::lock_guard lock(state_->mutex);
    state_->routes[target] = std::move(route);
}

unsigned short IconServer::port() const {
    return state_->port;
}

std::string IconServer::base_url() const {
    return "https://localhost:" + std::to_string(port());
}

std::string IconServer::url(const std::string& target) const {
    return base_url() + target;
}

std::size_t IconServer::connections() const {
    std::lock_guard lock(state_->mutex);
    return state_->connections;
}

std::size_t IconServer::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

std::size_t IconServer::requests(const std::string& target) const {
    std::lock_guard lock(state_->mutex);
    auto it = state_->counts.find(target);
    return it == state_->counts.end() ? 0 : it->second;
}

}  // namespace plugin::test
