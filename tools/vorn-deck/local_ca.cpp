/*
 * Makes certificates with OpenSSL. The constructor creates a key and a self-signed CA certificate;
 * issue then makes a fresh key and a server certificate signed with the CA's key. Both build on
 * make_certificate, then set the issuer, add extensions and sign, in that order, because the
 * signature covers everything set before it. OpenSSL objects sit in owning pointers, and a failed
 * call becomes an exception through check.
 */
#include "local_ca.hpp"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace vorn_deck {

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
    if (!ok) throw std::runtime_error(std::string("local CA: ") + what + " failed");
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
    // The certificate took its own copy, so this one is freed in either case, before the check can
    // throw.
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
    // Clearing the top bit keeps the number below 2^63, so it fits eight bytes as a positive DER
    // integer.
    serial[0] &= 0x7f;
    std::uint64_t number = 0;
    // Joins the bytes with the first as the highest: 0x01, 0x02 would give 0x0102.
    for (unsigned char b : serial) number = (number << 8) | b;
    check(ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert.get()), number) == 1, "serial");
    // Starting an hour back lets a client whose clock runs slightly behind accept the certificate.
    check(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) != nullptr, "notBefore");
    check(X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600) != nullptr, "notAfter");
    check(X509_set_pubkey(cert.get(), key) == 1, "public key");
    // This name belongs to the certificate: the entry is added in place, and it must not be freed
    // here.
    X509_NAME* name = X509_get_subject_name(cert.get());
    check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                     reinterpret_cast<const unsigned char*>(common_name.c_str()),
                                     -1, -1, 0) == 1,
          "subject");
    return cert;
}

// The bytes belong to the BIO, so they are copied out before the caller frees it.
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

// No cipher is given, so the key comes out as unencrypted PEM.
std::string key_to_pem(EVP_PKEY* key) {
    Bio bio(BIO_new(BIO_s_mem()));
    check(
        bio && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
        "key PEM");
    return bio_text(bio.get());
}

}  // namespace

struct LocalCa::Keys {
    Pkey key;
    Cert cert;
};

LocalCa::LocalCa(const std::string& common_name) : keys_(std::make_unique<Keys>()) {
    keys_->key = make_key();
    keys_->cert = make_certificate(keys_->key.get(), common_name);
    X509* cert = keys_->cert.get();
    // Issuer equals subject: the CA signs itself.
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

// Defined here, where Keys is complete, as unique_ptr needs that to delete it.
LocalCa::~LocalCa() = default;

void LocalCa::write_certificate(const std::filesystem::path& file) const {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << certificate_pem_;
    // Closing first flushes the buffer, so the test below also sees a write that fails late.
    out.close();
    if (!out) throw std::runtime_error("local CA: cannot write " + file.string());
}

LocalCa::Issued LocalCa::issue(const std::vector<std::string>& dns_names,
                               const std::vector<std::string>& ip_addresses) const {
    std::string names;
    for (const auto& n : dns_names) names += (names.empty() ? "DNS:" : ",DNS:") + n;
    for (const auto& a : ip_addresses) names += (names.empty() ? "IP:" : ",IP:") + a;
    check(!names.empty(), "a certificate needs a name;");

    Pkey key = make_key();
    // The common name is the first DNS name, or else the first address; the check above ensures
    // that one exists.
    Cert cert =
        make_certificate(key.get(), dns_names.empty() ? ip_addresses.front() : dns_names.front());
    check(X509_set_issuer_name(cert.get(), X509_get_subject_name(keys_->cert.get())) == 1,
          "issuer");
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The CA is the issuer here, so that "keyid:always" can copy its subject key identifier;
    // without that extension on the CA certificate this would fail.
    X509V3_set_ctx(&ctx, keys_->cert.get(), cert.get(), nullptr, nullptr, 0);
    add_extension(cert.get(), &ctx, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(cert.get(), &ctx, NID_key_usage, "critical,digitalSignature");
    add_extension(cert.get(), &ctx, NID_ext_key_usage, "serverAuth");
    add_extension(cert.get(), &ctx, NID_subject_key_identifier, "hash");
    add_extension(cert.get(), &ctx, NID_authority_key_identifier, "keyid:always");
    add_extension(cert.get(), &ctx, NID_subject_alt_name, names);
    check(X509_sign(cert.get(), keys_->key.get(), EVP_sha256()) > 0, "signing a certificate");
    // The new private key leaves only through this result; the CA keeps no copy.
    return {certificate_to_pem(cert.get()), key_to_pem(key.get())};
}

}  // namespace vorn_deck
