#include "platform/ssl/ssl.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstring>

namespace Platform::Ssl {

struct Context {
    SSL_CTX* ctx;
};

struct Session {
    SSL* ssl;
    BIO* in;   // ciphertext from the peer
    BIO* out;  // ciphertext for the peer
};

namespace {

Context* Wrap(SSL_CTX* ctx)
{
    if (!ctx)
        return nullptr;
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    return new Context{ctx};
}

} // namespace

Context* CreateClientContext(const char* caFile)
{
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx)
        return nullptr;
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    bool ok = caFile ? SSL_CTX_load_verify_locations(ctx, caFile, nullptr) == 1
                     : SSL_CTX_set_default_verify_paths(ctx) == 1;
    if (!ok) {
        SSL_CTX_free(ctx);
        return nullptr;
    }
    return Wrap(ctx);
}

Context* CreateServerContext(const char* certificatePem, const char* keyPem)
{
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx)
        return nullptr;
    BIO* certificateBio = BIO_new_mem_buf(certificatePem, -1);
    BIO* keyBio = BIO_new_mem_buf(keyPem, -1);
    X509* certificate = certificateBio ? PEM_read_bio_X509(certificateBio, nullptr, nullptr, nullptr) : nullptr;
    EVP_PKEY* key = keyBio ? PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr) : nullptr;
    bool ok = certificate && key && SSL_CTX_use_certificate(ctx, certificate) == 1 &&
              SSL_CTX_use_PrivateKey(ctx, key) == 1;
    X509_free(certificate);
    EVP_PKEY_free(key);
    BIO_free(certificateBio);
    BIO_free(keyBio);
    if (!ok) {
        SSL_CTX_free(ctx);
        return nullptr;
    }
    return Wrap(ctx);
}

void ReleaseContext(Context* context)
{
    if (context) {
        SSL_CTX_free(context->ctx);
        delete context;
    }
}

Session* CreateSession(Context* context, bool client, const char* hostName)
{
    SSL* ssl = SSL_new(context->ctx);
    BIO* in = BIO_new(BIO_s_mem());
    BIO* out = BIO_new(BIO_s_mem());
    if (!ssl || !in || !out) {
        SSL_free(ssl);
        BIO_free(in);
        BIO_free(out);
        return nullptr;
    }
    BIO_set_mem_eof_return(in, -1);  // an empty input means "more to come", not the end
    SSL_set_bio(ssl, in, out);
    if (client) {
        SSL_set_connect_state(ssl);
        if (hostName && *hostName) {
            SSL_set_tlsext_host_name(ssl, hostName);
            SSL_set1_host(ssl, hostName);
        }
    } else {
        SSL_set_accept_state(ssl);
    }
    return new Session{ssl, in, out};
}

void DestroySession(Session* session)
{
    if (session) {
        SSL_free(session->ssl);  // frees both BIOs
        delete session;
    }
}

Step Handshake(Session* session)
{
    ERR_clear_error();
    int result = SSL_do_handshake(session->ssl);
    if (result == 1)
        return Step::Done;
    int reason = SSL_get_error(session->ssl, result);
    return reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE ? Step::Continue : Step::Failed;
}

bool IsEstablished(Session* session)
{
    return SSL_is_init_finished(session->ssl) == 1;
}

void FeedCiphertext(Session* session, const uint8_t* bytes, size_t count)
{
    if (count > 0)
        BIO_write(session->in, bytes, int(count));
}

void TakeCiphertext(Session* session, std::vector<uint8_t>& out)
{
    size_t pending = BIO_ctrl_pending(session->out);
    if (pending == 0)
        return;
    size_t start = out.size();
    out.resize(start + pending);
    int got = BIO_read(session->out, out.data() + start, int(pending));
    out.resize(start + (got > 0 ? size_t(got) : 0));
}

bool Encrypt(Session* session, const uint8_t* bytes, size_t count)
{
    while (count > 0) {
        ERR_clear_error();
        int put = SSL_write(session->ssl, bytes, int(count > 16384 ? 16384 : count));
        if (put <= 0)
            return false;
        bytes += put;
        count -= size_t(put);
    }
    return true;
}

bool Decrypt(Session* session, std::vector<uint8_t>& out)
{
    uint8_t buffer[16384];
    for (;;) {
        ERR_clear_error();
        int got = SSL_read(session->ssl, buffer, sizeof(buffer));
        if (got > 0) {
            out.insert(out.end(), buffer, buffer + got);
            continue;
        }
        int reason = SSL_get_error(session->ssl, got);
        // Want-read: a partial record waits for its rest; a close alert ends the stream cleanly.
        return reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_ZERO_RETURN;
    }
}

bool GetPeerKeyBits(Session* session, std::vector<uint8_t>& out)
{
    X509* certificate = SSL_get1_peer_certificate(session->ssl);
    if (!certificate)
        return false;
    const ASN1_BIT_STRING* bits = X509_get0_pubkey_bitstr(certificate);
    bool ok = bits != nullptr;
    if (ok)
        out.assign(bits->data, bits->data + bits->length);
    X509_free(certificate);
    return ok;
}

const char* GetLastErrorText(char* out, size_t size)
{
    unsigned long code = ERR_peek_last_error();
    if (code == 0)
        snprintf(out, size, "no error");
    else
        ERR_error_string_n(code, out, size);
    return out;
}

} // namespace Platform::Ssl
