#include "platform/system_trust.hpp"

#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace plugin::platform {
namespace {

namespace fs = std::filesystem;

TEST(CaBundle, TheFirstReadableFileAmongTheCandidatesIsChosen) {
    test::TempDir dir;
    std::ofstream(dir / "a.crt") << "a";
    std::ofstream(dir / "b.crt") << "b";
    fs::create_directories(dir / "folder.crt");
    fs::create_symlink(dir / "b.crt", dir / "link.crt");
    fs::create_symlink(dir / "missing.crt", dir / "dangling.crt");
    const std::string a = (dir / "a.crt").string(), b = (dir / "b.crt").string(),
                      folder = (dir / "folder.crt").string(), link = (dir / "link.crt").string(),
                      dangling = (dir / "dangling.crt").string(),
                      missing = (dir / "missing.crt").string();

    EXPECT_EQ(first_ca_bundle({missing.c_str(), b.c_str(), a.c_str()}), b);
    EXPECT_EQ(first_ca_bundle({a.c_str(), b.c_str()}), a);
    // A folder or a link to nothing is no bundle; a link to a file is.
    EXPECT_EQ(first_ca_bundle({folder.c_str(), dangling.c_str(), link.c_str()}), link);
    EXPECT_EQ(first_ca_bundle({missing.c_str(), folder.c_str()}), std::nullopt);
    EXPECT_EQ(first_ca_bundle({}), std::nullopt);
}

// Unsets OpenSSL's variables for the scope's length, as a player's system has them, and puts back
// what was there before.
class WithoutCertificateVariables {
public:
    WithoutCertificateVariables() {
        for (const char* name :
             {X509_get_default_cert_file_env(), X509_get_default_cert_dir_env()}) {
            const char* value = std::getenv(name);
            saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
            ::unsetenv(name);
        }
    }
    ~WithoutCertificateVariables() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

int trusted_certificates(SSL_CTX* context) {
    int count = 0;
    const auto* objects = X509_STORE_get0_objects(SSL_CTX_get_cert_store(context));
    for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) {
        if (X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, i))) ++count;
    }
    return count;
}

// Without SSL_CERT_FILE or SSL_CERT_DIR the system's own bundle is read at once (not merely a
// folder named to OpenSSL to look into later); with SSL_CERT_FILE, that file alone.
TEST(SystemTrust, TheSystemsBundleUnlessAFileIsNamed) {
    const auto bundle = first_ca_bundle(ca_bundle_candidates);
    ASSERT_TRUE(bundle) << "this machine has none of the usual CA bundles";
    {
        WithoutCertificateVariables unset;
        const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(
            SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
        trust_system_roots(context.get());
        EXPECT_GT(trusted_certificates(context.get()), 10);
    }
    {
        WithoutCertificateVariables unset;
        test::TempDir dir;
        const fs::path one = dir / "one.pem";
        // The first certificate of the system's bundle, alone in a file of its own.
        std::ifstream in(*bundle);
        std::ofstream out(one);
        bool inside = false;
        for (std::string line; std::getline(in, line);) {
            if (line.find("BEGIN CERTIFICATE") != std::string::npos) inside = true;
            if (inside) out << line << '\n';
            if (line.find("END CERTIFICATE") != std::string::npos) break;
        }
        out.close();
        ::setenv(X509_get_default_cert_file_env(), one.c_str(), 1);
        const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(
            SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
        trust_system_roots(context.get());
        EXPECT_EQ(trusted_certificates(context.get()), 1);
    }
}

}  // namespace
}  // namespace plugin::platform
