#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vorn_deck {

// A throw-away certificate authority made at run time (EC P-256, valid from an hour ago for a
// week). Its certificate, written to a file, is what a client's SSL_CERT_FILE names to trust the
// servers it issues for. Once made, any thread may use it.
class LocalCa {
public:
    explicit LocalCa(const std::string& common_name);
    ~LocalCa();
    LocalCa(const LocalCa&) = delete;
    LocalCa& operator=(const LocalCa&) = delete;

    const std::string& certificate_pem() const { return certificate_pem_; }
    // Writes the certificate in PEM to `file`, replacing it.
    void write_certificate(const std::filesystem::path& file) const;

    struct Issued {
        std::string certificate_pem;
        std::string private_key_pem;
    };
    // A server certificate and its key, signed by this CA, for the given DNS names and IP
    // addresses (subject alternative names; at least one in all).
    Issued issue(const std::vector<std::string>& dns_names,
                 const std::vector<std::string>& ip_addresses) const;

private:
    struct Keys;
    std::unique_ptr<Keys> keys_;
    std::string certificate_pem_;
};

}  // namespace vorn_deck
