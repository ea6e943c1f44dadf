#include "kestle/containers/bits.h"

#include <gtest/gtest.h>

namespace {

TEST(Bits, BitSetSetClearAndFirstClear) {
    uint32_t words[2] = {0, 0};
    Kestle::BitSet::Set(words, 0);
    Kestle::BitSet::Set(words, 33);
    EXPECT_EQ(words[0], 1u);
    EXPECT_EQ(words[1], 2u);
    Kestle::BitSet::Clear(words, 33);
    EXPECT_EQ(words[1], 0u);

    const struct { uint32_t word; int32_t first; } cases[] = {
        {0xFFFFFFFFu, -1}, {0x7u, 3}, {0u, 0}, {0x7FFFFFFFu, 31}, {0xFFFFFFFEu, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(Kestle::BitSet::FirstClear(&c.word), c.first);
    }
}

TEST(Bits, Log2FloorBitCountAlignment) {
    const struct { uint32_t v; uint32_t log2; } logs[] = {
        {0, 0}, {1, 0}, {2, 1}, {3, 1}, {1024, 10}, {0x80000000u, 31}, {0xFFFFFFFFu, 31},
    };
    for (const auto& c : logs) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(Kestle::Log2Floor(c.v), c.log2);
    }
    EXPECT_EQ(Kestle::Log2Floor(int32_t{-5}), 0u);
    EXPECT_EQ(Kestle::Log2Floor(int32_t{8}), 3u);

    EXPECT_EQ(Kestle::BitCount(0xF0F0u), 8u);
    EXPECT_EQ(Kestle::BitCount(0u), 0u);
    EXPECT_EQ(Kestle::BitCount(0xFFFFFFFFu), 32u);

    EXPECT_TRUE(Kestle::IsAligned(24, 8));
    EXPECT_FALSE(Kestle::IsAligned(20, 8));
    EXPECT_TRUE(Kestle::IsAligned64(0x100000000ull, 0x1000));
    EXPECT_FALSE(Kestle::IsAligned64(0x100000004ull, 8));
}

TEST(Bits, MinMaxSignAndOrder) {
    EXPECT_EQ(Kestle::Min(3u, 9u), 3u);
    EXPECT_EQ(Kestle::Max(3u, 9u), 9u);
    EXPECT_EQ(Kestle::Max(int32_t{-3}, int32_t{-9}), -3);
    EXPECT_EQ(Kestle::Min64(1ull << 40, 5ull), 5ull);
    EXPECT_TRUE(Kestle::IsNegative(int32_t{-1}));
    EXPECT_FALSE(Kestle::IsNegative(int32_t{0}));
    EXPECT_TRUE(Kestle::IsNegative(int64_t{-1}));
    EXPECT_FALSE(Kestle::IsNegative(int64_t{0x7FFFFFFFFFFFFFFF}));
    EXPECT_EQ(Kestle::Difference(3, 10), 7);

    const struct { uint64_t a, g, c, e; uint32_t r; } orders[] = {
        {2, 1, 1, 2, 1}, {1, 2, 2, 1, 1}, {2, 1, 2, 1, 0}, {1, 1, 1, 2, 0}, {1, 2, 1, 1, 0},
    };
    for (const auto& o : orders)
        EXPECT_EQ(Kestle::OppositeOrder64(o.a, o.g, o.c, o.e), o.r);
}

} // namespace
