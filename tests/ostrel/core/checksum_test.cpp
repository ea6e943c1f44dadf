#include "ostrel/core/checksum.h"

#include "ostrel/transport/md5.h"
#include "ostrel/support.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using Ostrel::Buffer;
using Ostrel::Key;
using Ostrel::MD5;
using Ostrel::MD5Checksum;

namespace {
std::vector<uint8_t> ReferenceMd5(const void* data, size_t size) {
    std::vector<uint8_t> out(16);
    unsigned int length = 0;
    EVP_Digest(data, size, out.data(), &length, EVP_md5(), nullptr);
    return out;
}
Buffer Of(const std::vector<uint8_t>& bytes) {
    Buffer buffer(static_cast<uint32_t>(bytes.size()) + 1);
    buffer.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return buffer;
}
std::vector<uint8_t> KeyBytesOf(const Key& key) { return std::vector<uint8_t>(key.GetBytes(), key.GetBytes() + key.GetLength()); }
} // namespace

TEST(PacketChecksum, SeedTable) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint8_t seed;
        uint8_t sum;
    };
    const Case cases[] = {
        {{}, 0x5A, 0x5A},
        {{1, 2, 3, 4, 5}, 0, 0x0F},
        {std::vector<uint8_t>(8, 0xFF), 1, 0xFC},
        {{0x10}, 0xF0, 0x00},
    };
    for (const Case& c : cases) {
        Buffer buffer = Of(c.bytes);
        EXPECT_EQ(buffer.ComputeChecksum(buffer.GetContentSize(), c.seed), c.sum);
        buffer.AppendChecksum(c.seed);
        EXPECT_TRUE(buffer.CheckChecksum(c.seed));
        EXPECT_EQ(buffer.GetContentSize(), c.bytes.size() + 1);
        if (!c.bytes.empty()) {
            buffer.GetData()[0] ^= 0x01;
            EXPECT_FALSE(buffer.CheckChecksum(c.seed));
        }
        buffer.RemoveChecksum();
        EXPECT_EQ(buffer.GetContentSize(), c.bytes.size());
    }
    Buffer empty;
    EXPECT_FALSE(empty.CheckChecksum(0));
}

TEST(MD5, RfcVectorsAndReference) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, hex] : vectors) {
        MD5 digest;
        digest.update(text, std::strlen(text));
        digest.finalize();
        EXPECT_STREQ(digest.hex_digest().CStr(), hex);
    }
    std::mt19937 random(7);
    for (size_t size : {0, 1, 55, 56, 63, 64, 65, 127, 1000, 4097}) {
        std::vector<uint8_t> bytes(size);
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(random());
        MD5 digest;
        // In uneven pieces, so the block carry-over is exercised.
        size_t at = 0;
        for (size_t piece = 1; at < size; piece = piece * 3 + 1) {
            const size_t n = std::min(piece, size - at);
            digest.update(bytes.data() + at, n);
            at += n;
        }
        digest.finalize();
        uint8_t out[16];
        ASSERT_TRUE(digest.raw_digest(out));
        EXPECT_EQ(std::vector<uint8_t>(out, out + 16), ReferenceMd5(bytes.data(), size)) << size;
    }
}

TEST(MD5, MisuseIsLoggedAndIgnored) {
    MD5 digest;
    OstrelTest::Capture().Take();
    uint8_t out[16] = {};
    EXPECT_FALSE(digest.raw_digest(out));
    EXPECT_STREQ(digest.hex_digest().CStr(), "");
    digest.finalize();
    digest.update("x", 1);
    EXPECT_STREQ(digest.hex_digest().CStr(), "d41d8cd98f00b204e9800998ecf8427e");
    const auto lines = OstrelTest::Capture().Take();
    std::string all;
    for (const auto& line : lines)
        all += line + "\n";
    EXPECT_NE(all.find("MD5::raw_digest:  Can't get digest if you haven't finalized the digest!"), std::string::npos);
    EXPECT_NE(all.find("MD5::hex_digest:  Can't get digest if you haven't finalized the digest!"), std::string::npos);
    EXPECT_NE(all.find("MD5::update:  Can't update a finalized digest!"), std::string::npos);
}

TEST(MD5Checksum, TruncationVerifyAndKeys) {
    MD5Checksum md5;
    EXPECT_EQ(md5.GetTruncatedLength(), 16);
    EXPECT_EQ(md5.SetTruncatedLength(40), 16);
    EXPECT_EQ(md5.SetTruncatedLength(4), 4);

    Buffer data = Of({'a', 'b', 'c'});
    ASSERT_TRUE(md5.AppendChecksum(data));
    ASSERT_EQ(data.GetContentSize(), 7u);
    std::vector<uint8_t> digest = ReferenceMd5("abc", 3);
    uint8_t folded = digest[3];
    for (size_t i = 4; i < 16; ++i)
        folded ^= digest[i];
    EXPECT_EQ(std::vector<uint8_t>(data.GetData() + 3, data.GetData() + 7),
              (std::vector<uint8_t>{digest[0], digest[1], digest[2], folded}));
    EXPECT_TRUE(md5.VerifyAndStrip(data));
    EXPECT_EQ(data.GetContentSize(), 3u);

    md5.AppendChecksum(data);
    data.GetData()[0] = 'x';
    EXPECT_FALSE(md5.VerifyAndStrip(data));
    EXPECT_EQ(data.GetContentSize(), 3u); // stripped all the same
    Buffer tiny = Of({1, 2});
    EXPECT_FALSE(md5.VerifyAndStrip(tiny));
    EXPECT_EQ(tiny.GetContentSize(), 2u);

    Key key;
    md5.ComputeKey(key, "abc", 2);
    const std::vector<uint8_t> once = ReferenceMd5("abc", 3);
    EXPECT_EQ(KeyBytesOf(key), ReferenceMd5(once.data(), 16));
    md5.ComputeKey(key, "abc", 0);
    EXPECT_EQ(KeyBytesOf(key), (std::vector<uint8_t>{'a', 'b', 'c'}));
}
