/*
 * Builds keys and X.509 certificates in memory and returns them as PEM text. MakeTestCertificates
 * first makes a self-signed authority, whose name and key then sign three of the four server
 * identities. Make fills in and signs a certificate, and Identity turns it and its key into PEM.
 * The OpenSSL objects are released on return, so the caller gets plain strings and has nothing to
 * free.
 */
#include "tests/support/test_certificates.h"

#include <functional>
#include <memory>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

constexpr long kDay = 24 * 60 * 60;

std::string Pem(const std::function<int(BIO*)>& write) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!write(bio.get())) throw std::runtime_error("PEM write failed");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // The data belongs to the BIO, so it is copied before the BIO is freed.
    return std::string(data, static_cast<size_t>(size));
}

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

Key NewKey() { return Key(EVP_EC_gen("P-256"), EVP_PKEY_free); }

void AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    // X509_add_ext stores a copy, so the extension is freed here; -1 appends it.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

struct Signing {
    const char* name;
    long validFrom;  // seconds from now
    long validUntil;
    bool authority;
};

// A certificate for `key`, signed by `issuerKey` as `issuer` (itself when null).
Certificate Make(const Signing& signing, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey) {
    static long serial = 1;
    Certificate certificate(X509_new(), X509_free);
    X509* c = certificate.get();
    // Versions count from zero, so 2 means X.509 v3, which extensions need.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial++);
    X509_gmtime_adj(X509_getm_notBefore(c), signing.validFrom);
    X509_gmtime_adj(X509_getm_notAfter(c), signing.validUntil);
    X509_set_pubkey(c, key);
    // This is the certificate's own name object, not a copy, so the entry added next lands in the
    // certificate.
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(signing.name), -1, -1,
                               0);
    X509_set_issuer_name(c, issuer != nullptr ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer != nullptr ? issuer : c;
    if (signing.authority) {
        AddExtension(c, signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(c, signer, NID_subject_alt_name, (std::string("DNS:") + signing.name).c_str());
    }
    // The signature covers the fields and extensions set above, so it comes last.
    X509_sign(c, issuerKey != nullptr ? issuerKey : key, EVP_sha256());
    return certificate;
}

TlsIdentity Identity(const Certificate& certificate, const Key& key) {
    return {Pem([&](BIO* bio) { return PEM_write_bio_X509(bio, certificate.get()); }), Pem([&](BIO* bio) {
                return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
            })};
}

}  // namespace

TestCertificates MakeTestCertificates() {
    TestCertificates made;
    Key authorityKey = NewKey();
    Certificate authority = Make({"Test Authority", -kDay, 30 * kDay, true}, authorityKey.get(), nullptr, nullptr);
    made.authorityPem = Identity(authority, authorityKey).certificatePem;
    auto signedBy = [&](const Signing& signing, X509* issuer, EVP_PKEY* issuerKey) {
        Key key = NewKey();
        Certificate certificate = Make(signing, key.get(), issuer, issuerKey);
        return Identity(certificate, key);
    };
    made.localhost = signedBy({"localhost", -kDay, 30 * kDay, false}, authority.get(), authorityKey.get());
    // Valid from 30 days ago until one day ago; name and signer match `localhost`, which leaves
    // the dates as the reason to refuse it.
    made.expired = signedBy({"localhost", -30 * kDay, -kDay, false}, authority.get(), authorityKey.get());
    made.otherName = signedBy({"other.example", -kDay, 30 * kDay, false}, authority.get(), authorityKey.get());
    // With a null issuer and key, Make signs it with its own key: name and dates are good, but the
    // authority did not sign it.
    made.untrusted = signedBy({"localhost", -kDay, 30 * kDay, false}, nullptr, nullptr);
    return made;
}
