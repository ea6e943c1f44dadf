// The zlib and RC4 payload engines and the bases they share.
#include "ostrel/core/buffer.h"
#include "ostrel/core/key.h"
#include "ostrel/support.h"
#include "ostrel/transport/compressionalgorithm.h"
#include "ostrel/transport/encryptionalgorithm.h"
#include "ostrel/transport/rc4encryption.h"
#include "ostrel/transport/zlibcompression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace Ostrel;

namespace {

std::vector<uint8_t> BytesOf(Buffer& buffer) {
    return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetContentSize());
}

Buffer* BufferOf(const std::vector<uint8_t>& bytes) {
    Buffer* buffer = new Buffer(static_cast<uint32_t>(bytes.size() + 1));
    buffer->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return buffer;
}

std::vector<uint8_t> ZlibStream(const std::vector<uint8_t>& plain) {
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress2(out.data(), &size, plain.data(), static_cast<uLong>(plain.size()), Z_DEFAULT_COMPRESSION), Z_OK);
    out.resize(size);
    return out;
}

bool HasEngineLine(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

} // namespace

TEST(ZLibCompression, IncompressiblePayloadIsStoredBehindRatioZero) {
    ZLibCompression zlib;
    std::mt19937 random(3);
    std::vector<uint8_t> plain(10);
    for (uint8_t& b : plain)
        b = static_cast<uint8_t>(random());
    Buffer* in = BufferOf(plain);
    Buffer out(74u);
    EXPECT_EQ(zlib.Compress(*in, out), 0);
    std::vector<uint8_t> expected = {0};
    expected.insert(expected.end(), plain.begin(), plain.end());
    EXPECT_EQ(BytesOf(out), expected);
    EXPECT_EQ(zlib.Decompress(out), 0);
    EXPECT_EQ(BytesOf(out), plain);
    in->ReleaseRef();
}

TEST(ZLibCompression, RatioByteAndRoundTrip) {
    ZLibCompression zlib;
    Buffer* in = BufferOf(std::vector<uint8_t>(1000, 0));
    Buffer out(1064u);
    EXPECT_EQ(zlib.Compress(*in, out), 0);
    const uint32_t stream = out.GetContentSize() - 1;
    const double expected = 1000.0 / stream + 1.0;
    EXPECT_EQ(out.GetData()[0], expected > 255 ? 255 : static_cast<uint8_t>(expected));
    EXPECT_GT(out.GetData()[0], 1);
    // A standard zlib stream follows the ratio byte.
    std::vector<uint8_t> inflated(1000);
    uLongf length = 1000;
    EXPECT_EQ(uncompress(inflated.data(), &length, out.GetData() + 1, stream), Z_OK);
    EXPECT_EQ(zlib.Decompress(out), 0);
    EXPECT_EQ(BytesOf(out), std::vector<uint8_t>(1000, 0));
    EXPECT_EQ(zlib.GetTotalInput(), 1000u);
    EXPECT_EQ(zlib.GetTotalOutput(), stream + 1);
    in->ReleaseRef();
}

TEST(ZLibCompression, UnderstatedRatioStillDecompressesByDoubling) {
    ZLibCompression zlib;
    std::vector<uint8_t> plain(5000);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<uint8_t>(i % 11);
    std::vector<uint8_t> payload = {1};
    const std::vector<uint8_t> stream = ZlibStream(plain);
    payload.insert(payload.end(), stream.begin(), stream.end());
    Buffer* buffer = BufferOf(payload);
    EXPECT_EQ(zlib.Decompress(*buffer), 0);
    EXPECT_EQ(BytesOf(*buffer), plain);
    buffer->ReleaseRef();
}

TEST(ZLibCompression, RefusedStreams) {
    struct Case {
        const char* name;
        std::vector<uint8_t> payload;
        const char* line;
    };
    std::vector<Case> cases;
    cases.push_back({"corrupt", {3, 0x12, 0x34, 0x56, 0x78, 0x9A}, "Got Z_DATA_ERROR."});
    std::vector<uint8_t> truncated = {200};
    const std::vector<uint8_t> stream = ZlibStream(std::vector<uint8_t>(3000, 'q'));
    truncated.insert(truncated.end(), stream.begin(), stream.end() - 6);
    cases.push_back({"truncated with room left", truncated, "Got Z_BUF_ERROR."});
    // About 1 KB of stream that would inflate to 10 MB: stopped at the cap.
    std::vector<uint8_t> bomb = {255};
    const std::vector<uint8_t> big = ZlibStream(std::vector<uint8_t>(10u << 20, 0));
    bomb.insert(bomb.end(), big.begin(), big.end());
    EXPECT_LT(big.size(), 12000u);
    cases.push_back({"inflates past the cap", bomb, "Got Z_BUF_ERROR."});
    std::vector<uint8_t> justOver = {1};
    const std::vector<uint8_t> over = ZlibStream(std::vector<uint8_t>(ZLibCompression::kMaxDecompressedSize + 1, 'a'));
    justOver.insert(justOver.end(), over.begin(), over.end());
    cases.push_back({"one byte over the cap", justOver, "Got Z_BUF_ERROR."});
    cases.push_back({"empty", {}, nullptr});

    ZLibCompression zlib;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer* buffer = BufferOf(c.payload);
        OstrelTest::Capture().Take();
        EXPECT_EQ(zlib.Decompress(*buffer), 1);
        EXPECT_EQ(BytesOf(*buffer), c.payload);  // left as it came
        if (c.line != nullptr) {
            EXPECT_TRUE(HasEngineLine(OstrelTest::Capture().Take(), c.line));
        }
        buffer->ReleaseRef();
    }
}

TEST(ZLibCompression, ExactlyTheCapStillInflates) {
    ZLibCompression zlib;
    const std::vector<uint8_t> plain(ZLibCompression::kMaxDecompressedSize, 'z');
    std::vector<uint8_t> payload = {255};
    const std::vector<uint8_t> stream = ZlibStream(plain);
    payload.insert(payload.end(), stream.begin(), stream.end());
    Buffer* buffer = BufferOf(payload);
    EXPECT_EQ(zlib.Decompress(*buffer), 0);
    EXPECT_EQ(buffer->GetContentSize(), ZLibCompression::kMaxDecompressedSize);
    buffer->ReleaseRef();
}

TEST(RC4Encryption, PublishedVectorsBufferByBuffer) {
    struct Vector {
        std::vector<uint8_t> key;
        std::vector<uint8_t> plain;
        const char* cipherHex;
    };
    const std::vector<Vector> vectors = {
        {{1, 2, 3, 4, 5}, std::vector<uint8_t>(32, 0),
         "b2396305f03dc027ccc3524a0a1118a86982944f18fc82d589c403a47a0d0919"},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, std::vector<uint8_t>(16, 0),
         "9ac7cc9a609d1ef7b2932899cde41b97"},
        {{'S', 'e', 'c', 'r', 'e', 't'}, {'A', 't', 't', 'a', 'c', 'k', ' ', 'a', 't', ' ', 'd', 'a', 'w', 'n'},
         "45a01f645fc35b383552544b9bf5"},
    };
    RC4Encryption rc4;
    for (const Vector& v : vectors) {
        SCOPED_TRACE(v.cipherHex);
        ASSERT_TRUE(rc4.SetKey(Key(v.key.data(), v.key.size())));
        Buffer* in = BufferOf(v.plain);
        Buffer out(8u);
        // The key stream restarts for every buffer: twice the same cipher text.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(rc4.Encrypt(*in, out), 0);
            std::string hex;
            char digits[3];
            for (uint8_t b : BytesOf(out)) {
                std::snprintf(digits, sizeof(digits), "%02x", b);
                hex += digits;
            }
            EXPECT_EQ(hex, v.cipherHex);
        }
        EXPECT_EQ(rc4.Decrypt(out), 0);
        EXPECT_EQ(BytesOf(out), v.plain);
        in->ReleaseRef();
    }
}

TEST(RC4Encryption, DefaultKeyAndKeyLengthLimits) {
    RC4Encryption rc4;
    const Key defaultKey(reinterpret_cast<const uint8_t*>("PQ#TV"), 5);
    EXPECT_TRUE(rc4.GetKey() == defaultKey);
    const std::vector<uint8_t> four(4, 1), five(5, 2), sixtyFour(64, 3), sixtyFive(65, 4);
    EXPECT_FALSE(rc4.SetKey(Key(four.data(), four.size())));
    EXPECT_TRUE(rc4.GetKey() == defaultKey);
    EXPECT_FALSE(rc4.SetKey(Key(sixtyFive.data(), sixtyFive.size())));
    EXPECT_TRUE(rc4.GetKey() == defaultKey);
    EXPECT_TRUE(rc4.SetKey(Key(sixtyFour.data(), sixtyFour.size())));
    EXPECT_TRUE(rc4.SetKey(Key(five.data(), five.size())));
    // An empty buffer stays empty.
    Buffer empty(4u);
    EXPECT_EQ(rc4.Encrypt(empty), 0);
    EXPECT_EQ(empty.GetContentSize(), 0u);
}

namespace {

// Sixteen bytes no other test puts in a key.
const uint8_t kSecretKey[16] = {0x5E, 0xC2, 0x37, 0x91, 0xA4, 0x0F, 0xD8, 0x63,
                                0x1B, 0xE6, 0x4C, 0x75, 0x9A, 0x2D, 0xF0, 0x88};
std::atomic<int> g_keyBytesSeen{0};

bool Contains(const void* block, size_t size, const uint8_t* needle, size_t length) {
    const uint8_t* bytes = static_cast<const uint8_t*>(block);
    return size >= length && std::search(bytes, bytes + size, needle, needle + length) != bytes + size;
}

uint8_t g_permutationHead[16];

void LookForSecrets(const void* block, size_t size) {
    if (Contains(block, size, kSecretKey, sizeof(kSecretKey)) ||
        Contains(block, size, g_permutationHead, sizeof(g_permutationHead)))
        g_keyBytesSeen.fetch_add(1);
}

} // namespace

TEST(RC4Encryption, KeyAndStateAreWipedWhenReplacedOrDestroyed) {
    // The start of the key schedule's permutation for the secret key.
    uint8_t s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<uint8_t>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + kSecretKey[i % 16]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    std::memcpy(g_permutationHead, s, sizeof(g_permutationHead));
    g_keyBytesSeen = 0;
    OstrelTest::SetReleaseInspector(&LookForSecrets);
    RC4Encryption* rc4 = new RC4Encryption();
    ASSERT_TRUE(rc4->SetKey(Key(kSecretKey, sizeof(kSecretKey))));
    const uint8_t other[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(rc4->SetKey(Key(other, sizeof(other))));
    ASSERT_TRUE(rc4->SetKey(Key(kSecretKey, sizeof(kSecretKey))));
    delete rc4;
    OstrelTest::SetReleaseInspector(nullptr);
    EXPECT_EQ(g_keyBytesSeen.load(), 0);
}

namespace {

class CountingCipher : public EncryptionAlgorithm {
public:
    CountingCipher() : EncryptionAlgorithm(5, 64) {}
    int Encrypt(const Buffer& input, Buffer& output) override {
        output.Assign(input);
        output.Write("!", 1);
        return m_result;
    }
    int Decrypt(const Buffer& input, Buffer& output) override { return Encrypt(input, output); }
    using EncryptionAlgorithm::Decrypt;
    using EncryptionAlgorithm::Encrypt;
    int m_result = 0;
    int m_keyChanges = 0;

protected:
    void KeyChanged() override { ++m_keyChanges; }
};

class FixedCompressor : public CompressionAlgorithm {
protected:
    int DoCompress(Buffer&, Buffer& output) override {
        output.Clear();
        std::vector<uint8_t> sixty(60, 1);
        output.Write(sixty.data(), 60);
        return 0;
    }
    int DoDecompress(Buffer&, Buffer& output) override {
        output.Clear();
        output.Write("xyz", 3);
        return 0;
    }
};

} // namespace

TEST(EncryptionAlgorithm, InPlaceFormsAndErrorText) {
    CountingCipher cipher;
    Buffer* buffer = BufferOf({'a', 'b'});
    EXPECT_EQ(cipher.Encrypt(*buffer), 0);
    EXPECT_EQ(BytesOf(*buffer), (std::vector<uint8_t>{'a', 'b', '!'}));
    cipher.m_result = 7;
    EXPECT_EQ(cipher.Decrypt(*buffer), 7);
    EXPECT_EQ(BytesOf(*buffer), (std::vector<uint8_t>{'a', 'b', '!'}));  // unchanged on failure
    char text[32];
    EXPECT_FALSE(cipher.GetErrorString(text, 16));
    EXPECT_TRUE(cipher.GetErrorString(text, 17));
    EXPECT_STREQ(text, "Encryption Error");
    const std::vector<uint8_t> key(5, 9);
    EXPECT_TRUE(cipher.SetKey(Key(key.data(), key.size())));
    EXPECT_EQ(cipher.m_keyChanges, 1);
    buffer->ReleaseRef();
}

TEST(CompressionAlgorithm, TotalsCountCompressionOnly) {
    FixedCompressor compressor;
    Buffer* in = BufferOf(std::vector<uint8_t>(100, 5));
    Buffer out(164u);
    EXPECT_EQ(compressor.Compress(*in, out), 0);
    EXPECT_EQ(compressor.GetTotalInput(), 100u);
    EXPECT_EQ(compressor.GetTotalOutput(), 60u);
    EXPECT_EQ(compressor.Decompress(out), 0);
    EXPECT_EQ(BytesOf(out), (std::vector<uint8_t>{'x', 'y', 'z'}));
    EXPECT_EQ(compressor.GetTotalInput(), 100u);
    EXPECT_EQ(compressor.GetTotalOutput(), 60u);
    in->ReleaseRef();
}
