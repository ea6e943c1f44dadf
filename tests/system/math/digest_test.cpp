#include "system/math/digest.h"
#include "system/math/umacdigest.h"

#include "kestle/file/umachash.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

namespace {

class DigestTest : public testing::Test {
protected:
    void SetUp() override {
        const uint8_t key[16] = {'d', 'i', 'g', 'e', 's', 't', ' ', 't', 'e', 's', 't', ' ', 'k', 'e', 'y', 0};
        m_context = Kestle::UMacHash::Create(key);
        ASSERT_NE(m_context, nullptr);
        m_digest = new UMacDigest(m_context);
        SetMessageDigest(m_digest);
    }
    void TearDown() override {
        SetMessageDigest(nullptr);
        delete m_digest;
        Kestle::UMacHash::Destroy(m_context);
    }

    // The tag of the bytes hashed directly.
    uint64_t Tag(const void* data, uint32_t length) {
        m_context->Reset();
        m_context->Update(data, length);
        uint32_t words[2];
        m_context->Final(words);
        uint64_t tag;
        std::memcpy(&tag, words, 8);
        return tag;
    }

    Kestle::UMacHash* m_context = nullptr;
    UMacDigest* m_digest = nullptr;
};

TEST(Digest, Quantization) {
    const struct { float x; int d; int64_t q; } cases[] = {
        {1.001f, 2, 100},  {1.0012f, 2, 100}, {1.01f, 2, 101},    {2.0f, 2, 200},   {0.0f, 2, 0},
        {-1.0f, 2, -98},   {-2.345f, 2, -233}, {0.70710678f, 4, 7071}, {-0.5f, 4, -4998},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(Math::QuantizeForDigest(c.x, c.d), c.q);
    }
    EXPECT_EQ(Math::QuantizeForDigest(NAN, 2), INT64_MIN);
    EXPECT_EQ(Math::QuantizeForDigest(3e38f, 4), INT64_MIN);
}

TEST_F(DigestTest, VectorDigestIgnoresNoiseBelowTwoDecimals) {
    const uint64_t a = Math::DigestVector(zefVector4::Set(1.001f, 2, 3, 0));
    EXPECT_EQ(a, Math::DigestVector(zefVector4::Set(1.0012f, 2, 3, 0)));
    EXPECT_NE(a, Math::DigestVector(zefVector4::Set(1.01f, 2, 3, 0)));
    // The 32 hashed bytes are the four quantised components, little-endian.
    const int64_t values[4] = {100, 200, 300, 0};
    EXPECT_EQ(a, Tag(values, sizeof values));
}

TEST_F(DigestTest, MatrixDigestQuantisesRotationAndTranslation) {
    zefMatrix44 m = zefMatrix44::FromAxisAngle(zefVector4::UnitZ(), 0.5f);
    m.SetTranslation(zefVector4::Set(10.004f, -3.0f, 0.5f, 0));
    const uint64_t d = Math::DigestMatrix(m);
    int64_t values[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            values[4 * r + c] = Math::QuantizeForDigest(m.Get(r, c), r < 3 ? 4 : 2);
    EXPECT_EQ(values[12], 1000);
    EXPECT_EQ(d, Tag(values, sizeof values));
    zefMatrix44 n = m;
    n.row[3].x = 10.001f; // below the translation's two decimals
    EXPECT_EQ(Math::DigestMatrix(n), d);
    n.row[0].y += 0.001f; // above the rotation's four decimals
    EXPECT_NE(Math::DigestMatrix(n), d);
}

TEST_F(DigestTest, FeedPadsOrKeepsTheTail) {
    uint8_t bytes[40];
    for (int i = 0; i < 40; ++i)
        bytes[i] = static_cast<uint8_t>(i * 3 + 1);
    m_digest->Begin();
    EXPECT_EQ(m_digest->Feed(nullptr, 5, true), 0u);
    EXPECT_EQ(m_digest->Feed(bytes, 0, true), 0u);
    EXPECT_EQ(m_digest->Feed(bytes + 1, 39, false), 39u); // unaligned, with a tail
    const uint64_t plain = m_digest->End();
    EXPECT_EQ(plain, Tag(bytes + 1, 39));

    uint8_t padded[64] = {};
    std::memcpy(padded, bytes + 1, 39);
    m_digest->Begin();
    m_digest->Feed(bytes + 1, 39, true);
    const uint64_t withPad = m_digest->End();
    EXPECT_EQ(withPad, Tag(padded, 64));
}

TEST(Digest, WithoutAnInstalledDigest) {
    ASSERT_EQ(GetMessageDigest(), nullptr);
    EXPECT_EQ(Math::DigestVector(zefVector4::Zero()), 0u);
    EXPECT_EQ(Math::DigestMatrix(*zefMatrix44::Identity()), 0u);
}

} // namespace
