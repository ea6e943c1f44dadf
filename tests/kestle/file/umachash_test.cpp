#include "kestle/file/aes128.h"
#include "kestle/file/umachash.h"

#include "kestle/memory/memalloc.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Kestle::Aes128;
using Kestle::UMac;
using Kestle::UMacHash;

std::vector<uint8_t> Hex(const char* s) {
    std::vector<uint8_t> v;
    for (; s[0] != 0 && s[1] != 0; s += 2) {
        unsigned b = 0;
        std::sscanf(s, "%2x", &b);
        v.push_back(static_cast<uint8_t>(b));
    }
    return v;
}

std::string ToHex(const uint8_t* p, size_t n) {
    std::string s;
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02X", p[i]);
        s += b;
    }
    return s;
}

TEST(Aes128, Fips197Vectors) {
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    } const cases[] = {
        {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const auto key = Hex(c.key), plain = Hex(c.plain), cipher = Hex(c.cipher);
        Aes128::Schedule enc, dec;
        Aes128::ExpandEncryptKey(key.data(), enc);
        Aes128::ExpandDecryptKey(key.data(), dec);
        uint8_t out[16];
        Aes128::Encrypt(enc, plain.data(), out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 16), cipher);
        Aes128::Decrypt(dec, out, out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 16), plain);
    }
    // The last round key of the FIPS-197 key-expansion example.
    Aes128::Schedule enc;
    Aes128::ExpandEncryptKey(Hex("2b7e151628aed2a6abf7158809cf4f3c").data(), enc);
    EXPECT_EQ(ToHex(enc.bytes + 160, 16), "D014F9A8C9EE2589E13F0CC8B6630CA6");
}

// OpenSSL's AES-128 (ECB, one block) as the cross-check.
std::vector<uint8_t> OpenSslBlock(const uint8_t* key, const uint8_t* in, bool encrypt) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::vector<uint8_t> out(32);
    int n = 0;
    EVP_CipherInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr, encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_CipherUpdate(ctx, out.data(), &n, in, 16);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<size_t>(n));
    return out;
}

TEST(Aes128, MatchesOpenSslOnRandomBlocks) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 64; ++round) {
        SCOPED_TRACE(round);
        uint8_t key[16], in[16], ours[16];
        for (auto& b : key)
            b = static_cast<uint8_t>(rng());
        for (auto& b : in)
            b = static_cast<uint8_t>(rng());
        Aes128::Schedule enc, dec;
        Aes128::ExpandEncryptKey(key, enc);
        Aes128::ExpandDecryptKey(key, dec);
        Aes128::Encrypt(enc, in, ours);
        ASSERT_EQ(std::vector<uint8_t>(ours, ours + 16), OpenSslBlock(key, in, true));
        Aes128::Decrypt(dec, in, ours);
        ASSERT_EQ(std::vector<uint8_t>(ours, ours + 16), OpenSslBlock(key, in, false));
    }
}

class UMacHashTest : public ::testing::Test {
protected:
    void SetUp() override { UMacHash::Detect(); }
    void TearDown() override { UMacHash::Detect(); }

    static std::string TagOf(UMacHash& h, const std::vector<uint8_t>& m, const std::vector<uint32_t>& splits) {
        size_t at = 0;
        for (uint32_t s : splits) {
            h.Update(m.data() + at, s);
            at += s;
        }
        h.Update(m.data() + at, static_cast<uint32_t>(m.size() - at));
        uint32_t out[2];
        h.Final(out);
        return ToHex(reinterpret_cast<const uint8_t*>(out), 8);
    }
};

const uint8_t kKey[16] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p'};

// Published UMAC-64 tags (key "abcdefghijklmnop", nonce "bcdefghi") with the
// standard key derivation: they check NH, POLY-64, POLY-128, L3 and the pad.
TEST_F(UMacHashTest, StandardDerivationMatchesPublishedTags) {
    struct Case {
        std::string message;
        const char* tag;
    };
    const Case cases[] = {
        {"", "6E155FAD26900BE1"},
        {std::string(3, 'a'), "44B5CB542F220104"},
        {std::string(1 << 10, 'a'), "26BF2F5D60118BD9"},
        {std::string(1 << 15, 'a'), "27F8EF643B0D118D"},
        {std::string(1 << 20, 'a'), "A4477E87E9F55853"},
        // The published tag for 2^25 bytes (2E2DBC36860A0A5F) is what POLY-64
        // alone gives; past 2^24 bytes the algorithm switches to POLY-128, and
        // this tag follows it (checked against an independent reference).
        {std::string(1 << 25, 'a'), "FACA46F856E9B45F"},
        {"abc", "D4D7B9F6BD4FBFCF"},
    };
    const uint8_t nonce[8] = {'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'};
    for (bool sse2 : {true, false}) {
        UMacHash::SetSse2(sse2);
        UMac mac(kKey, UMacHash::KeyDerivation::Standard);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.message.size()) + (sse2 ? " sse2" : " portable"));
            mac.Hash().Update(c.message.data(), static_cast<uint32_t>(c.message.size()));
            uint8_t tag[8];
            mac.Final(nonce, tag);
            EXPECT_EQ(ToHex(tag, 8), c.tag);
        }
        std::string abc;
        for (int i = 0; i < 500; ++i)
            abc += "abc";
        mac.Hash().Update(abc.data(), static_cast<uint32_t>(abc.size()));
        uint8_t tag[8];
        mac.Final(nonce, tag);
        EXPECT_EQ(ToHex(tag, 8), "D4CF26DDEFD5C01A");
    }
}

TEST_F(UMacHashTest, SplitUpdatesAndBothRoutinesAgree) {
    std::mt19937 rng(99);
    for (uint32_t length : {0u, 1u, 31u, 32u, 33u, 1000u, 1023u, 1024u, 1025u, 2048u, 2049u, 5000u, 70000u}) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> m(length);
        for (auto& b : m)
            b = static_cast<uint8_t>(rng());
        UMacHash::SetSse2(false);
        UMacHash portable(kKey);
        const std::string whole = TagOf(portable, m, {});
        UMacHash::SetSse2(true);
        UMacHash fast(kKey);
        EXPECT_EQ(TagOf(fast, m, {}), whole);
        // Multiples of 32, as the tool link feeds them, and arbitrary cuts.
        std::vector<uint32_t> by32, arbitrary;
        for (uint32_t at = 0; at + 96 <= length; at += 96)
            by32.push_back(96);
        for (uint32_t at = 0; length > 0 && at < length;) {
            const uint32_t s = std::min<uint32_t>(length - at, 1 + rng() % 700);
            arbitrary.push_back(s);
            at += s;
        }
        for (bool sse2 : {true, false}) {
            UMacHash::SetSse2(sse2);
            UMacHash h(kKey);
            EXPECT_EQ(TagOf(h, m, by32), whole);
            EXPECT_EQ(TagOf(h, m, arbitrary), whole); // Final left h ready
        }
    }
}

TEST_F(UMacHashTest, FinalAndResetLeaveAFreshContext) {
    std::vector<uint8_t> a(3000, 0x11), b(700, 0x22);
    UMacHash fresh(kKey);
    const std::string expected = TagOf(fresh, b, {});
    UMacHash h(kKey);
    TagOf(h, a, {});
    EXPECT_EQ(TagOf(h, b, {}), expected);
    h.Update(a.data(), 1500);
    h.Reset();
    EXPECT_EQ(TagOf(h, b, {}), expected);
}

TEST_F(UMacHashTest, ShortAndLongPathsAndZeroPaddingDiffer) {
    // 1024 bytes skip POLY, 1025 do not; the tag also binds the true length,
    // so a message and its zero-padded form hash differently.
    std::vector<uint8_t> m(1025, 0);
    UMacHash h(kKey);
    const std::vector<uint8_t> m1024(m.begin(), m.begin() + 1024);
    const std::vector<uint8_t> m20(m.begin(), m.begin() + 20), m32(m.begin(), m.begin() + 32);
    EXPECT_NE(TagOf(h, m1024, {}), TagOf(h, m, {}));
    EXPECT_NE(TagOf(h, m20, {}), TagOf(h, m32, {}));
}

TEST_F(UMacHashTest, CreatedContextsAreAlignedAndFreed) {
    std::vector<uint8_t> m(2500, 0x5A);
    UMacHash local(kKey);
    const std::string expected = TagOf(local, m, {});
    for (int i = 0; i < 4; ++i) {
        UMacHash* h = UMacHash::Create(kKey);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(h) % 16, 0u);
        EXPECT_EQ(TagOf(*h, m, {}), expected);
        UMacHash::Destroy(h);
    }
    UMacHash::Destroy(nullptr);
    UMac* mac = UMac::Create(kKey);
    ASSERT_NE(mac, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(mac) % 16, 0u);
    UMac::Destroy(mac);
}

// The program's own key derivation, pinned: the peer of the tool link must
// produce the same tags.
TEST_F(UMacHashTest, ProgramDerivationGoldenTags) {
    const char key[16] = "DrevikLinkKey15"; // 15 characters and the NUL
    UMacHash h(reinterpret_cast<const uint8_t*>(key));
    std::vector<uint8_t> hello(32, 0);
    std::memcpy(hello.data(), "hello", 5);
    const std::string tagShort = TagOf(h, hello, {});
    std::vector<uint8_t> big(4096);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i * 7);
    const std::string tagLong = TagOf(h, big, {});
    EXPECT_EQ(tagShort, "056AD5250B7E260B");
    EXPECT_EQ(tagLong, "14EAD5A78BE53B4C");
    UMacHash standard(reinterpret_cast<const uint8_t*>(key), UMacHash::KeyDerivation::Standard);
    EXPECT_NE(TagOf(standard, hello, {}), tagShort);
}

} // namespace
