#include "app/umachash.h"

#include "kestle/file/umachash.h"
#include "system/math/umacdigest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

class UMacHashService : public ::testing::Test {
protected:
    void SetUp() override {
        UMacHash::Init();
        ASSERT_TRUE(UMacHash::IsReady());
    }
    void TearDown() override {
        UMacHash::Shutdown();
        EXPECT_FALSE(UMacHash::IsReady());
        EXPECT_EQ(GetMessageDigest(), nullptr);
    }
};

std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = uint8_t(i * 37 + 11);
    return bytes;
}

// The context of the service, built directly from the same key.
uint64_t ReferenceHash(const void* data, uint32_t length) {
    uint8_t key[16];
    std::memcpy(key, UMacHash::kKeyText, 16);
    Kestle::UMacHash context(key);
    context.Update(data, length);
    uint32_t words[2];
    context.Final(words);
    uint64_t tag;
    std::memcpy(&tag, words, 8);
    return tag;
}

TEST_F(UMacHashService, InstallsTheDigestAndMatchesItsContext) {
    EXPECT_NE(GetMessageDigest(), nullptr);
    EXPECT_EQ(std::strlen(UMacHash::kKeyText), 15u);
    for (uint32_t n : {1u, 31u, 32u, 64u, 1000u, 4096u}) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> bytes = Pattern(n);
        EXPECT_EQ(UMacHash::Hash(bytes.data(), n), ReferenceHash(bytes.data(), n));
    }
}

TEST_F(UMacHashService, AlignmentAndPadding) {
    alignas(16) uint8_t storage[4096 + 64];
    const std::vector<uint8_t> bytes = Pattern(4096);
    for (uint32_t n : {8u, 40u, 100u, 4096u}) {
        SCOPED_TRACE(n);
        std::memcpy(storage, bytes.data(), n);
        const uint64_t aligned = UMacHash::Hash(storage, n);
        for (uint32_t offset : {1u, 3u, 8u, 15u}) {
            std::memmove(storage + offset, bytes.data(), n);
            EXPECT_EQ(UMacHash::Hash(storage + offset, n), aligned) << offset;
        }
    }
    // 40 bytes: one whole block, then 8 bytes either unpadded or zero-padded to 32.
    std::vector<uint8_t> forty = Pattern(40);
    UMacHash::Begin();
    UMacHash::Update(forty.data(), 40, false);
    const uint64_t unpadded = UMacHash::End();
    EXPECT_EQ(unpadded, ReferenceHash(forty.data(), 40));
    UMacHash::Begin();
    UMacHash::Update(forty.data(), 40, true);
    const uint64_t padded = UMacHash::End();
    std::vector<uint8_t> zeroFilled = forty;
    zeroFilled.resize(64, 0);
    EXPECT_EQ(padded, ReferenceHash(zeroFilled.data(), 64));
    EXPECT_NE(padded, unpadded);
    // Null data and zero length add nothing.
    UMacHash::Begin();
    UMacHash::Update(nullptr, 10, false);
    UMacHash::Update(forty.data(), 0, false);
    EXPECT_EQ(UMacHash::End(), ReferenceHash(nullptr, 0));
}

TEST_F(UMacHashService, EightThreadsGetTheSingleThreadResult) {
    const std::vector<uint8_t> bytes = Pattern(3000);
    const uint64_t expected = UMacHash::Hash(bytes.data(), 3000);
    std::vector<std::thread> threads;
    std::vector<int> mismatches(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
                mismatches[t] += UMacHash::Hash(bytes.data(), 3000) != expected;
        });
    for (std::thread& t : threads)
        t.join();
    for (int m : mismatches)
        EXPECT_EQ(m, 0);
}

TEST(UMacHashServiceWithout, AnswersZeroWithoutAContext) {
    EXPECT_FALSE(UMacHash::IsReady());
    uint8_t byte = 1;
    EXPECT_EQ(UMacHash::Hash(&byte, 1), 0u);
    UMacHash::Begin();
    UMacHash::Update(&byte, 1, true);
    EXPECT_EQ(UMacHash::End(), 0u);
}

} // namespace
