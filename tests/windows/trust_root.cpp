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

    // The current user's own store of trusted roots (not the view that merges the machine's).
    const HCERTSTORE roots =
        CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    if (!roots) return 4;
    bool ok = false;
    if (action == "add") {
        ok = CertAddEncodedCertificateToStore(roots, X509_ASN_ENCODING, der.data(), size,
                                              CERT_STORE_ADD_REPLACE_EXISTING, nullptr) != 0;
    } else if (action == "remove") {
        const PCCERT_CONTEXT wanted =
            CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), size);
        const PCCERT_CONTEXT found =
            wanted ? CertFindCertificateInStore(roots, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING,
                                                wanted, nullptr)
                   : nullptr;
        // Deleting frees the context found.
        ok = found && CertDeleteCertificateFromStore(found) != 0;
        if (wanted) CertFreeCertificateContext(wanted);
        // Wine keeps the registry entry of a deleted root (Windows removes it): it goes by name,
        // the certificate's SHA-1 thumbprint.
        BYTE hash[20];
        DWORD hash_size = sizeof hash;
        if (CryptHashCertificate(0, CALG_SHA1, 0, der.data(), size, hash, &hash_size)) {
            std::wstring key = L"Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\";
            const wchar_t* digits = L"0123456789ABCDEF";
            for (DWORD i = 0; i < hash_size; ++i) {
                key += digits[hash[i] >> 4];
                key += digits[hash[i] & 15];
            }
            RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
        }
    }
    CertCloseStore(roots, 0);
    return ok ? 0 : 5;
}
