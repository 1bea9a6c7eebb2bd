// A Windows program for the end-to-end tests run under Wine: adds a certificate authority (a PEM
// file) to the current user's trusted roots, or removes it again, as a player's system trusts
// its authorities. Exits 0 when done.
//
//   vorn-test-trust-root add|remove FILE.pem
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// After windows.h, which it needs.
#include <wincrypt.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string action = argv[1];
    std::ifstream in(argv[2], std::ios::binary);
    const std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DWORD size = 0;
    if (!CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr,
                              nullptr))
        return 3;
    std::vector<BYTE> der(size);
    if (!CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr,
                              nullptr))
        return 3;

    const HCERTSTORE roots = CertOpenSystemStoreW(0, L"ROOT");
    if (!roots) return 4;
    PCCERT_CONTEXT cert = nullptr;
    bool ok = CertAddEncodedCertificateToStore(roots, X509_ASN_ENCODING, der.data(), size,
                                               CERT_STORE_ADD_REPLACE_EXISTING, &cert) != 0;
    // Removing: the certificate found as just added is deleted (which frees its context).
    if (ok && action == "remove") {
        ok = CertDeleteCertificateFromStore(cert) != 0;
    } else if (cert) {
        CertFreeCertificateContext(cert);
    }
    CertCloseStore(roots, 0);
    return ok ? 0 : 5;
}
