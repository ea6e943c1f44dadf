#include "kestle/memory/memsearch.h"

#include "kestle/memory/memalloc.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(MemSearch, ByteScansAtEveryAlignment) {
    alignas(16) unsigned char buffer[64];
    for (size_t shift = 0; shift < 8; ++shift) {
        SCOPED_TRACE(shift);
        unsigned char* s = buffer + shift;
        std::memset(s, 0, 20);
        EXPECT_EQ(Kestle::FindFirstByteNotEqual(s, 0, 20), nullptr);
        EXPECT_EQ(Kestle::FindLastByteNotEqual(s, 0, 20), nullptr);
        s[13] = 1;
        EXPECT_EQ(Kestle::FindFirstByteNotEqual(s, 0, 20), s + 13);
        EXPECT_EQ(Kestle::FindLastByteNotEqual(s, 0, 20), s + 13);
        s[2] = 5;
        s[19] = 5;
        EXPECT_EQ(Kestle::FindFirstByteNotEqual(s, 0, 20), s + 2);
        EXPECT_EQ(Kestle::FindLastByteNotEqual(s, 0, 20), s + 19);
        EXPECT_EQ(Kestle::FindFirstByteNotEqual(s, 0, 0), nullptr);
    }
    const unsigned char three[] = {1, 0, 0};
    EXPECT_EQ(Kestle::FindLastByteNotEqual(three, 0, 3), three);
}

TEST(MemSearch, ValueAndPatternSearches) {
    alignas(16) unsigned char b[32] = {};
    const uint32_t v = 0xCAFEBABE;
    std::memcpy(b + 9, &v, 4);
    EXPECT_EQ(Kestle::FindValue32(b, 32, v, 1), b + 9);
    EXPECT_EQ(Kestle::FindValue32(b, 32, v, 4), nullptr);
    EXPECT_EQ(Kestle::FindValue32InRange(b, 32, 0xCAFE0000, 0xCAFEFFFF), b + 9);
    const unsigned char pat[] = {0xBE, 0xBA};
    EXPECT_EQ(Kestle::FindPattern(b, 32, pat, 2, 1), b + 9);
    EXPECT_EQ(Kestle::FindPattern(b, 32, pat, 2, 8), nullptr);
}

TEST(MemSearch, BadRangesFollowTheReservationTable) {
    void* p = System::Memory::PageAllocator->Allocate(8192);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(Kestle::IsBadReadRange(p, 8192));
    EXPECT_FALSE(Kestle::IsBadWriteRange(static_cast<char*>(p) + 100, 100));
    EXPECT_TRUE(Kestle::IsBadWriteRange(p, 8193));
    System::Memory::PageAllocator->Free(p);
    EXPECT_TRUE(Kestle::IsBadReadRange(p, 1));
}

} // namespace
