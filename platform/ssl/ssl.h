#pragma once
// TLS sessions over OpenSSL that never touch a socket: ciphertext goes in and out
// through memory, so the caller decides how bytes travel. TLS 1.2 is the minimum.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Platform::Ssl {

struct Context;
struct Session;

// A client context that verifies the peer's chain against the system CA store, or
// against caFile when it is given (tests).
Context* CreateClientContext(const char* caFile);
// A server context from a PEM certificate and key (test peers).
Context* CreateServerContext(const char* certificatePem, const char* keyPem);
void ReleaseContext(Context* context);

// hostName (client): sent as SNI and checked against the certificate; null skips both.
Session* CreateSession(Context* context, bool client, const char* hostName);
void DestroySession(Session* session);

enum class Step { Done, Continue, Failed };
// One handshake step over the ciphertext fed so far.
Step Handshake(Session* session);
bool IsEstablished(Session* session);

void FeedCiphertext(Session* session, const uint8_t* bytes, size_t count);
// Moves the ciphertext waiting to be sent into out (appended).
void TakeCiphertext(Session* session, std::vector<uint8_t>& out);
bool Encrypt(Session* session, const uint8_t* bytes, size_t count);
// Appends every complete record's plaintext to out; false on a protocol failure.
bool Decrypt(Session* session, std::vector<uint8_t>& out);
// The bytes of the peer certificate's subject public key bit string.
bool GetPeerKeyBits(Session* session, std::vector<uint8_t>& out);
// The last failure's text for logs.
const char* GetLastErrorText(char* out, size_t size);

} // namespace Platform::Ssl
