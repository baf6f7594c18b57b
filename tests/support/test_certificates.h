#pragma once
// Certificates made with OpenSSL while the tests run, never stored: an authority, and server
// identities it signed (for "localhost", expired, for another name) plus one it did not sign.
#include <string>

// A certificate with its key, both PEM.
struct TlsIdentity {
    std::string certificatePem;
    std::string keyPem;
};

struct TestCertificates {
    std::string authorityPem;
    TlsIdentity localhost, expired, otherName, untrusted;
};

TestCertificates MakeTestCertificates();
