// Built on Windows only.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// After windows.h, which they need.
#include <wincrypt.h>
// OpenSSL after wincrypt.h, whose names it undefines.
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdlib>

#include "platform/system_trust.hpp"

namespace plugin::platform {

namespace {

// Copies the roots that Windows trusts into `store`. OpenSSL 3.0 does not read Windows'
// certificate store itself.
void add_windows_roots(X509_STORE* store) {
    const HCERTSTORE roots = CertOpenSystemStoreW(0, L"ROOT");
    if (!roots) return;
    for (PCCERT_CONTEXT cert = CertEnumCertificatesInStore(roots, nullptr); cert;
         cert = CertEnumCertificatesInStore(roots, cert)) {
        const unsigned char* der = cert->pbCertEncoded;
        X509* x509 = d2i_X509(nullptr, &der, static_cast<long>(cert->cbCertEncoded));
        if (!x509) continue;
        // A certificate already in the store fails to add again; that is no error here.
        X509_STORE_add_cert(store, x509);
        X509_free(x509);
    }
    CertCloseStore(roots, 0);
}

}  // namespace

void trust_system_roots(SSL_CTX* context) {
    const bool named = std::getenv(X509_get_default_cert_file_env()) != nullptr ||
                       std::getenv(X509_get_default_cert_dir_env()) != nullptr;
    if (named) {
        SSL_CTX_set_default_verify_paths(context);
        return;
    }
    add_windows_roots(SSL_CTX_get_cert_store(context));
}

}  // namespace plugin::platform
