#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "qv/common/md5.h"
#include "qv/common/sha1.h"

using namespace qv::common;

namespace {

std::string Hex(const uint8_t* bytes, size_t count)
{
    std::string text;
    char pair[3];
    for (size_t i = 0; i < count; ++i) {
        snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

std::string Md5Hex(const std::string& message)
{
    MD5 md5;
    md5.Update(message.data(), message.size());
    char text[MD5::kHexSize];
    md5.HexDigest(text);
    return text;
}

std::string Sha1Hex(const std::string& message, int repeat = 1)
{
    SHA1 sha;
    for (int i = 0; i < repeat; ++i)
        EXPECT_TRUE(sha.AddMessageChunk(reinterpret_cast<const uint8_t*>(message.data()), message.size()));
    uint8_t digest[SHA1::kDigestSize];
    EXPECT_TRUE(sha.GetDigest(digest));
    return Hex(digest, sizeof digest);
}

std::string HmacHex(const std::string& key, const std::string& data)
{
    uint8_t digest[SHA1::kDigestSize];
    EXPECT_TRUE(HmacSha1(reinterpret_cast<const uint8_t*>(key.data()), key.size(),
                         reinterpret_cast<const uint8_t*>(data.data()), data.size(), digest));
    return Hex(digest, sizeof digest);
}

std::string Peer(const EVP_MD* kind, const std::vector<uint8_t>& data)
{
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, kind, nullptr);
    return Hex(digest, size);
}

} // namespace

TEST(MD5, Rfc1321Vectors)
{
    struct Case {
        const char* message;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Md5Hex(c.message), c.digest) << c.message;

    MD5 md5;
    md5.Update("abc", 3);
    uint8_t first[16], second[16];
    md5.Final(first);
    md5.Final(second);  // repeatable
    EXPECT_EQ(0, memcmp(first, second, 16));
}

TEST(SHA1, Fips180Vectors)
{
    EXPECT_TRUE(SHA1::SelfTestPassed());
    EXPECT_STREQ(SHA1::GetSelfTestText(), "");
    EXPECT_EQ(Sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Sha1Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(Sha1Hex("a", 1000000), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    EXPECT_EQ(Sha1Hex("0123456701234567012345670123456701234567012345670123456701234567", 10),
              "dea356a2cddd90c7a7ecedc5ebb563934f460452");
}

TEST(SHA1, ErrorsAndRepeatedDigest)
{
    SHA1 sha;
    ASSERT_TRUE(sha.AddMessageChunk(reinterpret_cast<const uint8_t*>("abc"), 3));
    uint8_t first[20], second[20];
    ASSERT_TRUE(sha.GetDigest(first));
    ASSERT_TRUE(sha.GetDigest(second));
    EXPECT_EQ(0, memcmp(first, second, 20));
    EXPECT_FALSE(sha.AddMessageChunk(reinterpret_cast<const uint8_t*>("d"), 1));
    EXPECT_EQ(sha.GetLastError(), SHA1::kErrorStateError);
    EXPECT_FALSE(sha.GetDigest(first));  // stays in error until Reset
    sha.Reset();
    EXPECT_EQ(sha.GetLastError(), SHA1::kSuccess);
    EXPECT_TRUE(sha.AddMessageChunk(nullptr, 0));
    EXPECT_FALSE(sha.AddMessageChunk(nullptr, 1));
    EXPECT_EQ(sha.GetLastError(), SHA1::kErrorNullPointer);
    sha.Reset();
    EXPECT_FALSE(sha.GetDigest(nullptr));
    EXPECT_EQ(sha.GetLastError(), SHA1::kErrorNullPointer);
}

TEST(HmacSha1, Rfc2202Vectors)
{
    EXPECT_EQ(HmacHex(std::string(20, '\x0b'), "Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00");
    EXPECT_EQ(HmacHex("Jefe", "what do ya want for nothing?"), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
    EXPECT_EQ(HmacHex(std::string(20, '\xaa'), std::string(50, '\xdd')), "125d7342b9ac11cd91a39af48aa17b4f63f175d3");
    std::string key4;
    for (int i = 1; i <= 25; ++i)
        key4.push_back(static_cast<char>(i));
    EXPECT_EQ(HmacHex(key4, std::string(50, '\xcd')), "4c9007f4026250c6bc8414f9bf50c86c2d7235da");
    EXPECT_EQ(HmacHex(std::string(20, '\x0c'), "Test With Truncation"), "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04");
    EXPECT_EQ(HmacHex(std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First"),
              "aa4ae5e15272d00e95705637ce8a3b55ed402112");
    EXPECT_EQ(HmacHex(std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
              "e8e99d0f45237d786d6bbaa7965c7808bbff1a91");

    // 64-byte keys are used as they are, 65-byte keys hashed first: both as the peer does.
    for (size_t keyLength : {64u, 65u}) {
        std::string key(keyLength, '\x5a');
        uint8_t peer[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const uint8_t*>("m"), 1, peer,
             &size);
        EXPECT_EQ(HmacHex(key, "m"), Hex(peer, size)) << keyLength;
    }
    uint8_t digest[20];
    EXPECT_FALSE(HmacSha1(nullptr, 0, reinterpret_cast<const uint8_t*>("m"), 1, digest));
    EXPECT_FALSE(HmacSha1(reinterpret_cast<const uint8_t*>("k"), 1, reinterpret_cast<const uint8_t*>("m"), 1, nullptr));
}

// Random lengths and random splits into Update calls, against OpenSSL.
TEST(Digests, MatchOpenSslOnRandomInput)
{
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> data(random() % 10001);
        for (uint8_t& b : data)
            b = static_cast<uint8_t>(random());
        MD5 md5;
        SHA1 sha;
        size_t at = 0;
        while (at < data.size()) {
            size_t n = std::min<size_t>(data.size() - at, random() % 300);
            md5.Update(data.data() + at, n);
            ASSERT_TRUE(sha.AddMessageChunk(data.data() + at, n));
            at += n;
        }
        uint8_t md5Digest[16], shaDigest[20];
        md5.Final(md5Digest);
        ASSERT_TRUE(sha.GetDigest(shaDigest));
        ASSERT_EQ(Hex(md5Digest, 16), Peer(EVP_md5(), data)) << data.size();
        ASSERT_EQ(Hex(shaDigest, 20), Peer(EVP_sha1(), data)) << data.size();
    }
}

TEST(MD5, HashFile)
{
    std::string path = ::testing::TempDir() + "qv_md5_file.bin";
    std::vector<uint8_t> data(100000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7);
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    MD5 md5;
    ASSERT_TRUE(md5.HashFile(path.c_str()));
    uint8_t digest[16];
    md5.Final(digest);
    EXPECT_EQ(Hex(digest, 16), Peer(EVP_md5(), data));
    std::remove(path.c_str());

    EXPECT_FALSE(md5.HashFile((::testing::TempDir() + "qv_no_such_file").c_str()));
    EXPECT_FALSE(md5.HashFile(::testing::TempDir().c_str()));  // a folder never gives a checksum
    EXPECT_FALSE(md5.HashFile(nullptr));
}

TEST(SHA1, FailedSelfTestDisablesEveryContext)
{
    std::string report = ::testing::TempDir() + "qv_sha1_report.txt";
    { std::ofstream create(report); }
    setenv("QV_SHA1_TEST_RESULTS", report.c_str(), 1);
    SHA1::ResetSelfTestForTesting(true);

    // A second thread resetting while the test runs waits for its outcome.
    std::vector<int> errors(4, -1);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < errors.size(); ++t)
        threads.emplace_back([&errors, t] { errors[t] = SHA1().GetLastError(); });
    for (std::thread& thread : threads)
        thread.join();
    for (int error : errors)
        EXPECT_EQ(error, SHA1::kErrorSelfTestFailed);

    SHA1 sha;
    EXPECT_EQ(sha.GetLastError(), SHA1::kErrorSelfTestFailed);
    EXPECT_FALSE(sha.AddMessageChunk(reinterpret_cast<const uint8_t*>("abc"), 3));
    uint8_t digest[20];
    EXPECT_FALSE(sha.GetDigest(digest));
    EXPECT_FALSE(HmacSha1(reinterpret_cast<const uint8_t*>("k"), 1, reinterpret_cast<const uint8_t*>("m"), 1, digest));
    std::string expected = "Result digest [A8 99 3E 36 47 06 81 6A BA 3E 25 71 78 50 C2 6C 9C D0 D8 9D ] did not "
                           "match expected digest [A9 99 3E 36 47 06 81 6A BA 3E 25 71 78 50 C2 6C 9C D0 D8 9D ]";
    EXPECT_EQ(SHA1::GetSelfTestText(), expected);
    std::ifstream in(report);
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_EQ(written.str(), expected);

    unsetenv("QV_SHA1_TEST_RESULTS");
    std::remove(report.c_str());
    SHA1::ResetSelfTestForTesting(false);
    EXPECT_TRUE(SHA1::SelfTestPassed());
    EXPECT_EQ(Sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(SHA1, MissingReportFileIsNotCreated)
{
    std::string report = ::testing::TempDir() + "qv_sha1_absent_report.txt";
    std::remove(report.c_str());
    setenv("QV_SHA1_TEST_RESULTS", report.c_str(), 1);
    SHA1::ResetSelfTestForTesting(true);
    EXPECT_FALSE(SHA1::SelfTestPassed());
    unsetenv("QV_SHA1_TEST_RESULTS");
    SHA1::ResetSelfTestForTesting(false);
    EXPECT_TRUE(SHA1::SelfTestPassed());
    std::ifstream in(report);
    EXPECT_FALSE(in.good());
}
