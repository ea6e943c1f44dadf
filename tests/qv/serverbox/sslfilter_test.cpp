#include "qv/serverbox/sslfilter.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <mutex>
#include <string>
#include <vector>

#include "qv/common/logger.h"
#include "qv/common/writeablememorystream.h"
#include "qv/support/testcertificates.h"

using namespace qv::serverbox;
using qv::common::SharedPtr;
using qv::common::WriteBufferChain;

namespace {

// One authority for the whole program: the client credentials are made once per process.
qvtest::TestCertificates& Certificates()
{
    return qvtest::SharedTestCertificates();
}

std::string Bytes(const WriteBufferChain& chain)
{
    std::string bytes;
    for (qv::common::WriteBuffer* block = chain.Get(); block; block = block->myNext.Get())
        bytes.append(reinterpret_cast<const char*>(block->myData), size_t(block->myUsed));
    return bytes;
}

WriteBufferChain Chain(const std::string& bytes)
{
    qv::common::WriteableMemoryStream stream;
    if (!bytes.empty())
        stream.Write(bytes.data(), uint32_t(bytes.size()));
    return stream.TakeBuffers();
}

// The key value computed independently of the filter: OpenSSL's SHA-1 of the bit string.
uint32_t ExpectedKeyValue()
{
    BIO* text = BIO_new_mem_buf(Certificates().serverCertificatePem().c_str(), -1);
    X509* certificate = PEM_read_bio_X509(text, nullptr, nullptr, nullptr);
    const ASN1_BIT_STRING* bits = X509_get0_pubkey_bitstr(certificate);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bits->data, size_t(bits->length), digest, &size, EVP_sha1(), nullptr);
    X509_free(certificate);
    BIO_free(text);
    return uint32_t(digest[0]) | uint32_t(digest[1]) << 8 | uint32_t(digest[2]) << 16 | uint32_t(digest[3]) << 24;
}

struct Pair {
    explicit Pair(uint32_t expected, const char* host = "localhost")
        : server(SSLCredentials::CreateServer(Certificates().serverCertificatePem().c_str(),
                                              Certificates().serverKeyPem().c_str()),
                 false, 0),
          client(SharedPtr<SSLCredentials>(), true, expected, host)
    {
    }

    // Runs the handshake to its end; client and server plaintext that arrived is kept.
    bool Handshake()
    {
        WriteBufferChain toServer;
        if (!client.StartHandshake(toServer))
            return false;
        for (int round = 0; round < 10; ++round) {
            WriteBufferChain toClient;
            WriteBufferChain clear;
            if (!server.Receive(toServer, toClient, clear))
                return false;
            serverPlain += Bytes(clear);
            toServer = WriteBufferChain();
            WriteBufferChain back;
            WriteBufferChain clientClear;
            if (!client.Receive(toClient, back, clientClear))
                return false;
            clientPlain += Bytes(clientClear);
            toServer = back;
            if (client.GetState() == SslFilter::kEstablished && server.GetState() == SslFilter::kEstablished &&
                Bytes(toServer).empty())
                return true;
        }
        return false;
    }

    SslFilter server;
    SslFilter client;
    std::string serverPlain;
    std::string clientPlain;
};

class SslLineCapture : public qv::common::LoggerBackend {
public:
    SslLineCapture() : LoggerBackend(false)
    {
        auto* logger = qv::common::Logger::GetLoggers();
        myLevel = logger->GetLevel();
        logger->AddBackend(this);
        logger->SetLevel(qv::common::LOG_INFO);
    }
    ~SslLineCapture() override
    {
        qv::common::Logger::GetLoggers()->SetLevel(myLevel);
        qv::common::Logger::GetLoggers()->RemoveBackend(this);
    }
    void Flush() override {}
    void Write(const char* line) override
    {
        std::lock_guard<std::mutex> lock(myMutex);
        lines.push_back(line);
    }
    std::mutex myMutex;
    std::vector<std::string> lines;
    int myLevel;
};

} // namespace

TEST(SslFilter, DataQueuedBeforeTheHandshakeArrivesRightAfterIt)
{
    ASSERT_TRUE(Certificates().ok());
    int live = SslFilter::GetLiveCount();
    {
        Pair pair(0);
        EXPECT_EQ(SslFilter::GetLiveCount(), live + 2);
        WriteBufferChain early;
        ASSERT_TRUE(pair.client.Send(Chain("early words"), early));
        EXPECT_EQ(Bytes(early), "");  // held until the handshake ends
        ASSERT_TRUE(pair.Handshake());
        // The queued data went out with the client's last handshake step.
        EXPECT_EQ(pair.serverPlain, "early words");

        std::string big(5000, 'z');
        WriteBufferChain sealed;
        ASSERT_TRUE(pair.server.Send(Chain(big), sealed));
        WriteBufferChain back;
        WriteBufferChain clear;
        ASSERT_TRUE(pair.client.Receive(sealed, back, clear));
        EXPECT_EQ(Bytes(clear), big);
    }
    EXPECT_EQ(SslFilter::GetLiveCount(), live);
}

TEST(SslFilter, RecordFedByteByByteGivesNothingUntilComplete)
{
    Pair pair(0);
    ASSERT_TRUE(pair.Handshake());
    WriteBufferChain sealed;
    ASSERT_TRUE(pair.server.Send(Chain("complete record"), sealed));
    std::string record = Bytes(sealed);
    ASSERT_GT(record.size(), 20u);
    std::string got;
    for (size_t i = 0; i < record.size(); ++i) {
        WriteBufferChain back;
        WriteBufferChain clear;
        ASSERT_TRUE(pair.client.Receive(Chain(record.substr(i, 1)), back, clear));
        got += Bytes(clear);
        if (i + 1 < record.size()) {
            ASSERT_EQ(got, "") << "plaintext before the record's last byte at " << i;
        }
    }
    EXPECT_EQ(got, "complete record");
}

TEST(SslFilter, ServerKeyPin)
{
    uint32_t expected = ExpectedKeyValue();
    ASSERT_NE(expected, 0u);
    struct Case {
        const char* name;
        uint32_t value;
        bool established;
    } cases[] = {{"right value", expected, true}, {"no check", 0, true}, {"value + 1", expected + 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SslLineCapture capture;
        Pair pair(c.value);
        EXPECT_EQ(pair.Handshake(), c.established);
        bool logged = false;
        for (const std::string& line : capture.lines)
            logged = logged || line.find("Public key verification failed, closing connection") != std::string::npos;
        EXPECT_EQ(logged, !c.established);
    }
}

TEST(SslFilter, CertificateForAnotherHostIsRefused)
{
    Pair pair(0, "other.test");
    EXPECT_FALSE(pair.Handshake());
    EXPECT_EQ(pair.client.GetState(), SslFilter::kHandshaking);
}

TEST(SslFilter, GarbageFromThePeerEndsTheHandshake)
{
    Pair pair(0);
    WriteBufferChain hello;
    ASSERT_TRUE(pair.client.StartHandshake(hello));
    WriteBufferChain back;
    WriteBufferChain clear;
    EXPECT_FALSE(pair.client.Receive(Chain(std::string(64, '\x16') + "not tls at all"), back, clear));
}
