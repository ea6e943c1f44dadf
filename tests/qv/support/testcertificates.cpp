#include "qv/support/testcertificates.h"

#include "qv/serverbox/sslfilter.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace qvtest {

namespace {

EVP_PKEY* MakeKey()
{
    return EVP_EC_gen("P-256");
}

bool AddExtension(X509* certificate, X509* issuer, int id, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, id, value);
    if (!extension)
        return false;
    bool ok = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return ok;
}

X509* MakeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, long serial, bool ca)
{
    X509* certificate = X509_new();
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(certificate, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : certificate;
    if (ca) {
        AddExtension(certificate, signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(certificate, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        AddExtension(certificate, signer, NID_subject_key_identifier, "hash");
    } else {
        AddExtension(certificate, signer, NID_basic_constraints, "CA:FALSE");
        AddExtension(certificate, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        AddExtension(certificate, signer, NID_ext_key_usage, "serverAuth");
        AddExtension(certificate, signer, NID_authority_key_identifier, "keyid");
    }
    X509_sign(certificate, issuerKey ? issuerKey : key, EVP_sha256());
    return certificate;
}

} // namespace

TestCertificates::TestCertificates()
{
    EVP_PKEY* caKey = MakeKey();
    EVP_PKEY* serverKey = MakeKey();
    if (!caKey || !serverKey)
        return;
    X509* ca = MakeCertificate(caKey, "Loopback Test CA", nullptr, nullptr, 1, true);
    X509* server = MakeCertificate(serverKey, "127.0.0.1", ca, caKey, 2, false);
    char path[] = "/tmp/qvcaXXXXXX";
    int fd = mkstemp(path);
    if (fd >= 0) {
        FILE* file = fdopen(fd, "w");
        PEM_write_X509(file, ca);
        fclose(file);
        myCaFile = path;
        SSL_CTX* context = SSL_CTX_new(TLS_server_method());
        if (context && SSL_CTX_use_certificate(context, server) == 1 && SSL_CTX_use_PrivateKey(context, serverKey) == 1)
            myServerContext = context;
        else
            SSL_CTX_free(context);
    }
    BIO* text = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(text, server);
    char* data = nullptr;
    long length = BIO_get_mem_data(text, &data);
    myCertificatePem.assign(data, size_t(length));
    BIO_free(text);
    text = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(text, serverKey, nullptr, nullptr, 0, nullptr, nullptr);
    length = BIO_get_mem_data(text, &data);
    myKeyPem.assign(data, size_t(length));
    BIO_free(text);
    X509_free(ca);
    X509_free(server);
    EVP_PKEY_free(caKey);
    EVP_PKEY_free(serverKey);
}

TestCertificates::~TestCertificates()
{
    SSL_CTX_free(myServerContext);
    if (!myCaFile.empty())
        unlink(myCaFile.c_str());
}

TestCertificates& SharedTestCertificates()
{
    static TestCertificates* certificates = [] {
        auto* made = new TestCertificates();
        qv::serverbox::SSLCredentials::SetCaFile(made->caFile().c_str());
        return made;
    }();
    return *certificates;
}

} // namespace qvtest
