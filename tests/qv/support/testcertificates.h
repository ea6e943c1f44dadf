#pragma once
// A certificate authority and a server certificate for 127.0.0.1 made at test time
// through the OpenSSL API, for TLS peers on loopback.

#include <string>

typedef struct ssl_ctx_st SSL_CTX;

namespace qvtest {

class TestCertificates {
public:
    TestCertificates();  // makes the CA and the server certificate; ok() tells
    ~TestCertificates();
    bool ok() const { return myServerContext != nullptr; }
    // The CA certificate as a PEM file (removed with this object).
    const std::string& caFile() const { return myCaFile; }
    // A server context with the server certificate and key.
    SSL_CTX* serverContext() const { return myServerContext; }
    const std::string& serverCertificatePem() const { return myCertificatePem; }
    const std::string& serverKeyPem() const { return myKeyPem; }

private:
    std::string myCaFile;
    std::string myCertificatePem;
    std::string myKeyPem;
    SSL_CTX* myServerContext = nullptr;
};

// One authority for the whole test program, made on first use; the TLS client
// credentials of the library trust it (they are made once per process).
TestCertificates& SharedTestCertificates();

} // namespace qvtest
