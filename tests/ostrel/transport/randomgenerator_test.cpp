#include "ostrel/core/platform.h"
#include "ostrel/transport/randomgenerator.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

using Ostrel::RandomGenerator;

namespace {

// The standard library's MT19937 loaded with the state of the multiplicative seeding,
// as the reference for the recurrence and the tempering.
std::mt19937 Reference(uint32_t seed) {
    std::ostringstream state;
    uint32_t word = seed ? seed : 1;
    for (int k = 0; k < 624; ++k) {
        state << word << ' ';
        word *= 69069u;
    }
    state << 624;
    std::mt19937 engine;
    std::istringstream in(state.str());
    in >> engine;
    return engine;
}

} // namespace

TEST(RandomGenerator, MatchesTheReferenceForTheMultiplicativeSeeding) {
    for (uint32_t seed : {1u, 4357u, 0xDEADBEEFu}) {
        SCOPED_TRACE(seed);
        RandomGenerator ours;
        ours.Seed(seed);
        std::mt19937 reference = Reference(seed);
        for (int i = 0; i < 2000; ++i) // past several regenerations
            ASSERT_EQ(ours.Next(0xFFFFFFFFu), reference() % 0xFFFFFFFFu) << i;
    }
}

TEST(RandomGenerator, SeedingEdgesAndRanges) {
    RandomGenerator zero, one;
    zero.Seed(0);
    one.Seed(1);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(zero.Next(1000), one.Next(1000));

    RandomGenerator unseeded;
    std::mt19937 reference = Reference(4357);
    EXPECT_EQ(unseeded.Next(0xFFFFFFFFu), reference() % 0xFFFFFFFFu);

    RandomGenerator initial;
    initial.Init();
    std::mt19937 seededWithOne = Reference(1);
    EXPECT_EQ(initial.Next(0xFFFFFFFFu), seededWithOne() % 0xFFFFFFFFu);

    RandomGenerator g;
    g.Seed(7);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(g.Next(1), 0u);
        EXPECT_EQ(g.Next(0), 0u); // no division by zero
        EXPECT_LT(g.Next(10), 10u);
        const float f = g.NextFloat(2.0f);
        EXPECT_GE(f, 0.0f);
        EXPECT_LT(f, 2.0f);
    }
}

TEST(Platform, RandomAndByteOrder) {
    Ostrel::Platform::Initialize();
    EXPECT_TRUE(Ostrel::Platform::IsInitialized());
    for (int i = 0; i < 100; ++i) {
        const float f = Ostrel::Platform::RandomFloat(2.0f);
        EXPECT_GE(f, 0.0f);
        EXPECT_LT(f, 2.0f);
        EXPECT_LT(Ostrel::Platform::Random(3), 3u);
    }
    Ostrel::Platform::Terminate();
    EXPECT_FALSE(Ostrel::Platform::IsInitialized());

    const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    EXPECT_EQ(Ostrel::Platform::ReadBigEndian16(bytes), 0x1234);
    EXPECT_EQ(Ostrel::Platform::ReadBigEndian32(bytes), 0x12345678u);
    EXPECT_EQ(Ostrel::Platform::ReadBigEndian64(bytes), 0x123456789ABCDEF0ull);
    EXPECT_EQ(Ostrel::Platform::Swap64(0x1122334455667788ull), 0x8877665544332211ull);
    EXPECT_EQ(Ostrel::Platform::Swap32(0x11223344u), 0x44332211u);
    EXPECT_EQ(Ostrel::Platform::Swap16(0x1122), 0x2211);
}
