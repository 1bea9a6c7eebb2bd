#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdlib>

#include "platform/system_trust.hpp"

namespace plugin::platform {

void trust_system_roots(SSL_CTX* context) {
    const bool named = std::getenv(X509_get_default_cert_file_env()) != nullptr ||
                       std::getenv(X509_get_default_cert_dir_env()) != nullptr;
    // OpenSSL's own default is a folder fixed when it was built, which exists on some
    // distributions only; the bundle of the system the plugin runs on is found by looking.
    if (!named) {
        if (const auto bundle = first_ca_bundle(ca_bundle_candidates);
            bundle && SSL_CTX_load_verify_locations(context, bundle->c_str(), nullptr) == 1) {
            return;
        }
    }
    SSL_CTX_set_default_verify_paths(context);
}

}  // namespace plugin::platform
