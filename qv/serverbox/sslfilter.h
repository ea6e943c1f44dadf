#pragma once
// TLS over a socket's byte stream, on write-buffer chains: the socket hands in the
// ciphertext it received and the plaintext its owner sends, and takes back ciphertext
// to transmit and the plaintext received. A client filter may also require the server's
// public key to match a 32-bit value: the little-endian first four bytes of the SHA-1
// of the certificate's public-key bit string (0: no such check).

#include <atomic>
#include <cstdint>

#include "qv/common/mutex.h"
#include "qv/common/shared.h"
#include "qv/common/sharedptr.h"
#include "qv/common/writebuffer.h"
#include "qv/serverbox/readstream.h"

namespace Platform::Ssl {
struct Context;
struct Session;
}

namespace qv::serverbox {

// A TLS context shared by reference count; clients share one per process.
class SSLCredentials final : public qv::common::Shared<SSLCredentials> {
public:
    // The process's client credentials (created on first use): the system CA store, or
    // the file given to SetCaFile before that first use (tests).
    static qv::common::SharedPtr<SSLCredentials> GetClient();
    static void SetCaFile(const char* path);
    // Server credentials from PEM text, for peers in tests; empty on failure.
    static qv::common::SharedPtr<SSLCredentials> CreateServer(const char* certificatePem, const char* keyPem);

    int AddRef() override { return myReferences.fetch_add(1, std::memory_order_relaxed) + 1; }
    int Release() override { return myReferences.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    void Destroy() override { delete this; }
    Platform::Ssl::Context* GetContext() const { return myContext; }

private:
    explicit SSLCredentials(Platform::Ssl::Context* context) : myContext(context) {}
    ~SSLCredentials();

    Platform::Ssl::Context* myContext;
    std::atomic<int> myReferences{1};
};

class SslFilter {
public:
    enum State { kHandshaking = 0, kEstablished = 1 };

    // A client filter takes the process's client credentials in place of the given ones.
    // hostName (client): the server's name for SNI and the certificate check.
    SslFilter(qv::common::SharedPtr<SSLCredentials> credentials, bool client, uint32_t expectedKeyValue,
              const char* hostName = nullptr);
    ~SslFilter();
    SslFilter(const SslFilter&) = delete;
    SslFilter& operator=(const SslFilter&) = delete;

    // Client: the first handshake flight into out. A server filter produces nothing.
    bool StartHandshake(qv::common::WriteBufferChain& out);
    // Queues plaintext; once established, everything queued is encrypted into out.
    bool Send(qv::common::WriteBufferChain plaintext, qv::common::WriteBufferChain& out);
    // Takes ciphertext; runs a handshake step while handshaking (its reply into sendBack);
    // once established, queued plaintext is encrypted and appended to sendBack, then the
    // complete records are decrypted into plaintext. False ends the connection.
    bool Receive(qv::common::WriteBufferChain ciphertext, qv::common::WriteBufferChain& sendBack,
                 qv::common::WriteBufferChain& plaintext);

    int GetState() const;
    static int GetLiveCount() { return theLiveCount.load(); }
    // The key value of a public-key bit string.
    static uint32_t KeyValue(const uint8_t* bits, size_t count);

private:
    bool HandshakeStep(qv::common::WriteBufferChain& sendBack);
    bool CheckServerKey();
    bool EncryptQueued(qv::common::WriteBufferChain& out);

    mutable qv::common::Mutex myMutex;
    ReadStream<true> myIncoming;
    ReadStream<true> myOutgoing;
    bool myClient;
    qv::common::SharedPtr<SSLCredentials> myCredentials;
    Platform::Ssl::Session* mySession = nullptr;
    uint32_t myExpectedKeyValue;
    int myState = kHandshaking;

    static std::atomic<int> theLiveCount;
};

} // namespace qv::serverbox
