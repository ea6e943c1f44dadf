#include "qv/serverbox/sslfilter.h"

#include <vector>

#include "platform/ssl/ssl.h"
#include "qv/common/assert.h"
#include "qv/common/logger.h"
#include "qv/common/sha1.h"
#include "qv/common/str.h"
#include "qv/common/writeablememorystream.h"

namespace qv::serverbox {

using qv::common::LOG_ERROR;
using qv::common::LOG_INFO;
using qv::common::MutexLock;
using qv::common::SharedPtr;
using qv::common::WriteBufferChain;

std::atomic<int> SslFilter::theLiveCount{0};

namespace {

struct ClientCredentialsState {
    qv::common::Mutex myMutex;
    qv::common::Str8 myCaFile;
    SSLCredentials* myCredentials = nullptr;
};

ClientCredentialsState& GetClientState()
{
    static ClientCredentialsState* state = new ClientCredentialsState();
    return *state;
}

// Moves everything a stream holds into bytes.
void Drain(ReadStream<true>& stream, std::vector<uint8_t>& bytes)
{
    uint32_t available = stream.GetAvailable();
    size_t start = bytes.size();
    bytes.resize(start + available);
    uint32_t got = stream.Read(bytes.data() + start, available);
    bytes.resize(start + got);
}

WriteBufferChain ToChain(const std::vector<uint8_t>& bytes)
{
    qv::common::WriteableMemoryStream stream;
    if (!bytes.empty())
        stream.Write(bytes.data(), uint32_t(bytes.size()));
    return stream.TakeBuffers();
}

// Links tail after the last buffer of chain (or makes it the chain).
void AppendChain(WriteBufferChain& chain, WriteBufferChain tail)
{
    if (!tail.Get())
        return;
    if (!chain.Get()) {
        chain = tail;
        return;
    }
    qv::common::WriteBuffer* last = chain.Get();
    while (last->myNext.Get())
        last = last->myNext.Get();
    last->myNext = tail;
}

} // namespace

SharedPtr<SSLCredentials> SSLCredentials::GetClient()
{
    ClientCredentialsState& state = GetClientState();
    MutexLock lock(state.myMutex);
    if (!state.myCredentials) {
        Platform::Ssl::Context* context =
            Platform::Ssl::CreateClientContext(state.myCaFile.IsEmpty() ? nullptr : state.myCaFile.GetBuffer());
        QV_ASSERT(context != nullptr);
        state.myCredentials = new SSLCredentials(context);  // the process's reference, never released
    }
    return SharedPtr<SSLCredentials>(state.myCredentials);
}

void SSLCredentials::SetCaFile(const char* path)
{
    ClientCredentialsState& state = GetClientState();
    MutexLock lock(state.myMutex);
    state.myCaFile = path ? path : "";
}

SharedPtr<SSLCredentials> SSLCredentials::CreateServer(const char* certificatePem, const char* keyPem)
{
    Platform::Ssl::Context* context = Platform::Ssl::CreateServerContext(certificatePem, keyPem);
    if (!context)
        return SharedPtr<SSLCredentials>();
    return SharedPtr<SSLCredentials>::Adopt(new SSLCredentials(context));
}

SSLCredentials::~SSLCredentials()
{
    Platform::Ssl::ReleaseContext(myContext);
}

SslFilter::SslFilter(SharedPtr<SSLCredentials> credentials, bool client, uint32_t expectedKeyValue,
                     const char* hostName)
    : myClient(client), myCredentials(client ? SSLCredentials::GetClient() : credentials),
      myExpectedKeyValue(expectedKeyValue)
{
    ++theLiveCount;
    QV_ASSERT(myCredentials.Get() != nullptr);
    mySession = Platform::Ssl::CreateSession(myCredentials->GetContext(), client, hostName);
    QV_ASSERT(mySession != nullptr);
}

SslFilter::~SslFilter()
{
    Platform::Ssl::DestroySession(mySession);
    --theLiveCount;
}

int SslFilter::GetState() const
{
    MutexLock lock(myMutex);
    return myState;
}

uint32_t SslFilter::KeyValue(const uint8_t* bits, size_t count)
{
    qv::common::SHA1 digest;
    uint8_t value[20] = {};
    if (!digest.AddMessageChunk(bits, count) || !digest.GetDigest(value))
        return 0;
    return uint32_t(value[0]) | uint32_t(value[1]) << 8 | uint32_t(value[2]) << 16 | uint32_t(value[3]) << 24;
}

bool SslFilter::StartHandshake(WriteBufferChain& out)
{
    MutexLock lock(myMutex);
    if (!myClient)
        return true;
    if (Platform::Ssl::Handshake(mySession) == Platform::Ssl::Step::Failed)
        return false;
    std::vector<uint8_t> token;
    Platform::Ssl::TakeCiphertext(mySession, token);
    out = ToChain(token);
    return true;
}

bool SslFilter::Send(WriteBufferChain plaintext, WriteBufferChain& out)
{
    MutexLock lock(myMutex);
    myOutgoing.AppendChain(plaintext);
    if (myState == kHandshaking)
        return true;
    QV_ASSERT(myState == kEstablished);
    return EncryptQueued(out);
}

bool SslFilter::Receive(WriteBufferChain ciphertext, WriteBufferChain& sendBack, WriteBufferChain& plaintext)
{
    MutexLock lock(myMutex);
    myIncoming.AppendChain(ciphertext);
    std::vector<uint8_t> bytes;
    Drain(myIncoming, bytes);
    Platform::Ssl::FeedCiphertext(mySession, bytes.data(), bytes.size());
    if (myState == kHandshaking && !HandshakeStep(sendBack))
        return false;
    if (myState != kEstablished)
        return true;
    // Data queued during the handshake goes out ahead of anything decrypted here.
    WriteBufferChain encrypted;
    if (!EncryptQueued(encrypted))
        return false;
    AppendChain(sendBack, encrypted);
    std::vector<uint8_t> clear;
    if (!Platform::Ssl::Decrypt(mySession, clear))
        return false;
    plaintext = ToChain(clear);
    return true;
}

bool SslFilter::HandshakeStep(WriteBufferChain& sendBack)
{
    Platform::Ssl::Step step = Platform::Ssl::Handshake(mySession);
    std::vector<uint8_t> token;
    Platform::Ssl::TakeCiphertext(mySession, token);
    if (step == Platform::Ssl::Step::Failed) {
        char text[256];
        QV_LOG(LOG_INFO, "TLS handshake failed: %s", Platform::Ssl::GetLastErrorText(text, sizeof(text)));
        return false;
    }
    AppendChain(sendBack, ToChain(token));
    if (step == Platform::Ssl::Step::Continue)
        return true;
    if (myClient && !CheckServerKey()) {
        QV_LOG(LOG_INFO, "Public key verification failed, closing connection");
        return false;
    }
    myState = kEstablished;
    return true;
}

bool SslFilter::CheckServerKey()
{
    if (myExpectedKeyValue == 0)
        return true;
    std::vector<uint8_t> bits;
    if (!Platform::Ssl::GetPeerKeyBits(mySession, bits)) {
        QV_LOG(LOG_ERROR, "QueryContextAttributesA failed");
        return false;
    }
    qv::common::SHA1 digest;
    uint8_t value[20] = {};
    if (!digest.AddMessageChunk(bits.data(), bits.size()) || !digest.GetDigest(value)) {
        QV_LOG(LOG_ERROR, "Failed to compute SHA1 digest");
        return false;
    }
    uint32_t key = uint32_t(value[0]) | uint32_t(value[1]) << 8 | uint32_t(value[2]) << 16 | uint32_t(value[3]) << 24;
    return key == myExpectedKeyValue;
}

bool SslFilter::EncryptQueued(WriteBufferChain& out)
{
    std::vector<uint8_t> clear;
    Drain(myOutgoing, clear);
    if (!clear.empty() && !Platform::Ssl::Encrypt(mySession, clear.data(), clear.size()))
        return false;
    std::vector<uint8_t> sealed;
    Platform::Ssl::TakeCiphertext(mySession, sealed);
    out = ToChain(sealed);
    return true;
}

} // namespace qv::serverbox
