#pragma once

#include <initializer_list>
#include <optional>
#include <string>

using SSL_CTX = struct ssl_ctx_st;

namespace plugin::platform {

// Makes `context` trust the certificate authorities of the system it runs on: when SSL_CERT_FILE
// or SSL_CERT_DIR is set, those (as OpenSSL reads them: how tests trust a local authority);
// otherwise on Windows the trusted roots of the system's certificate store, elsewhere the first
// CA bundle found among the distributions' usual places (ca_bundle_candidates), else OpenSSL's
// own default paths. With nothing trusted every verification fails, the safe outcome. Call once
// per context, before it is used; any thread.
void trust_system_roots(SSL_CTX* context);

// Where the distributions keep their CA bundle, the most common first: Debian, Ubuntu, Arch and
// Gentoo; Fedora and RHEL; openSUSE; Alpine and macOS.
inline constexpr std::initializer_list<const char*> ca_bundle_candidates = {
    "/etc/ssl/certs/ca-certificates.crt",
    "/etc/pki/tls/certs/ca-bundle.crt",
    "/etc/ssl/ca-bundle.pem",
    "/etc/ssl/cert.pem",
};

// The first of `candidates` that is a readable regular file (links followed); none when none is.
std::optional<std::string> first_ca_bundle(std::initializer_list<const char*> candidates);

}  // namespace plugin::platform
