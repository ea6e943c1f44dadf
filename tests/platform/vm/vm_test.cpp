#include "platform/vm/vm.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace Platform::Vm;

TEST(Vm, ReserveCommitDecommitReleaseAndQuery) {
    const size_t before = ReservedBytes();
    char* p = static_cast<char*>(Allocate(nullptr, 3 * kPageSize + 1, kReserve));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % kAllocationGranularity, 0u);
    EXPECT_EQ(ReservedBytes() - before, 4 * kPageSize);

    RegionInfo info{};
    ASSERT_TRUE(Query(p + 5, &info));
    EXPECT_EQ(info.state, kStateReserved);
    EXPECT_EQ(info.base, reinterpret_cast<uintptr_t>(p));
    EXPECT_EQ(info.allocationBase, reinterpret_cast<uintptr_t>(p));
    EXPECT_EQ(info.regionSize, 4 * kPageSize);
    EXPECT_TRUE(IsBadWriteRange(p, 1));

    // Commit the middle two pages.
    EXPECT_EQ(Allocate(p + kPageSize + 7, kPageSize, kCommit), p + kPageSize);
    std::memset(p + kPageSize, 0x5A, 2 * kPageSize);
    ASSERT_TRUE(Query(p + kPageSize, &info));
    EXPECT_EQ(info.state, kStateCommitted);
    EXPECT_EQ(info.regionSize, 2 * kPageSize);
    EXPECT_FALSE(IsBadReadRange(p + kPageSize, 2 * kPageSize));
    EXPECT_TRUE(IsBadReadRange(p + kPageSize, 2 * kPageSize + 1));

    // Decommitted pages read as zero when committed again.
    EXPECT_TRUE(Free(p + kPageSize, kPageSize, kDecommit));
    ASSERT_TRUE(Query(p + kPageSize, &info));
    EXPECT_EQ(info.state, kStateReserved);
    ASSERT_NE(Allocate(p + kPageSize, kPageSize, kCommit), nullptr);
    EXPECT_EQ(p[kPageSize], 0);
    EXPECT_EQ(p[2 * kPageSize], 0x5A);

    // Release needs the reservation's start; the whole reservation goes.
    EXPECT_FALSE(Free(p + kPageSize, 0, kRelease));
    EXPECT_TRUE(Free(p, 0, kRelease));
    EXPECT_EQ(ReservedBytes(), before);
    ASSERT_TRUE(Query(p, &info));
    EXPECT_EQ(info.state, kStateFree);
}

TEST(Vm, ReserveAtAddressAndRefusals) {
    char* p = static_cast<char*>(Allocate(nullptr, kAllocationGranularity, kReserve | kCommit));
    ASSERT_NE(p, nullptr);
    // Right after the reservation, if nobody else took it, growing in place works;
    // the same range twice is refused.
    char* next = p + kAllocationGranularity;
    void* q = Allocate(next, kAllocationGranularity, kReserve);
    if (q) {
        EXPECT_EQ(q, next);
        EXPECT_EQ(Allocate(next, kAllocationGranularity, kReserve), nullptr);
        // Adjacent reservations commit and decommit as one range.
        EXPECT_EQ(Allocate(next - kPageSize, 2 * kPageSize, kCommit), next - kPageSize);
        next[kPageSize - 1] = 1;
        RegionInfo info{};
        ASSERT_TRUE(Query(next, &info));
        EXPECT_EQ(info.state, kStateCommitted);
        EXPECT_EQ(info.allocationBase, reinterpret_cast<uintptr_t>(next));
        EXPECT_TRUE(Free(next - kPageSize, 2 * kPageSize, kDecommit));
        ASSERT_TRUE(Query(next, &info));
        EXPECT_EQ(info.state, kStateReserved);
        EXPECT_TRUE(Free(q, 0, kRelease));
    }
    EXPECT_EQ(Allocate(p, kPageSize, kReserve), nullptr);
    // Commit outside any reservation, zero sizes and a bad release are refused.
    EXPECT_EQ(Allocate(nullptr, 0, kReserve), nullptr);
    EXPECT_EQ(Allocate(next + 17 * kAllocationGranularity, kPageSize, kCommit), nullptr);
    EXPECT_TRUE(Free(p, 0, kRelease));
    EXPECT_FALSE(Free(p, 0, kRelease));
}

TEST(Vm, LazyZeroedMemoryReadsZero) {
    const size_t size = size_t(1) << 26;
    auto* p = static_cast<uint64_t*>(MapLazyZeroed(size));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[size / 8 - 1], 0u);
    p[12345] = 7;
    EXPECT_EQ(p[12345], 7u);
    UnmapLazy(p, size);
}

} // namespace
