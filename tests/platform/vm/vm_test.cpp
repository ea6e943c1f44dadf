#include "platform/vm/vm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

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

TEST(Vm, ReleasedGranulesComeBackFreshAndTheGranuleTailIsFree) {
    // The unused end of a reservation's granule is free address space.
    char* p = static_cast<char*>(Allocate(nullptr, 4 * kPageSize, kReserve | kCommit));
    ASSERT_NE(p, nullptr);
    RegionInfo info{};
    ASSERT_TRUE(Query(p + 4 * kPageSize, &info));
    EXPECT_EQ(info.state, kStateFree);
    EXPECT_EQ(info.allocationBase, 0u);
    EXPECT_GE(info.regionSize, kAllocationGranularity - 4 * kPageSize);
    std::memset(p, 0x77, 4 * kPageSize);
    const size_t committed = CommittedBytes();
    ASSERT_TRUE(Free(p, 0, kRelease));
    EXPECT_EQ(CommittedBytes(), committed - 4 * kPageSize);
    ASSERT_TRUE(Query(p, &info));
    EXPECT_EQ(info.state, kStateFree);
    EXPECT_TRUE(IsBadReadRange(p, 1));
    // Whatever granule the same shape gets next, it reads as zero.
    for (int round = 0; round < 3; ++round) {
        char* q = static_cast<char*>(Allocate(nullptr, 4 * kPageSize, kReserve | kCommit));
        ASSERT_NE(q, nullptr);
        for (size_t i = 0; i < 4 * kPageSize; i += 257)
            ASSERT_EQ(q[i], 0) << i;
        std::memset(q, 0x33, 4 * kPageSize);
        ASSERT_TRUE(Free(q, 0, kRelease));
    }
    // Released neighbours join: a long run fits where short ones were.
    std::vector<void*> small;
    for (int i = 0; i < 16; ++i)
        small.push_back(Allocate(nullptr, kAllocationGranularity, kReserve));
    for (void* s : small)
        ASSERT_TRUE(Free(s, 0, kRelease));
    void* big = Allocate(nullptr, 16 * kAllocationGranularity, kReserve | kCommit);
    ASSERT_NE(big, nullptr);
    ASSERT_TRUE(Query(static_cast<char*>(big) + 15 * kAllocationGranularity, &info));
    EXPECT_EQ(info.allocationBase, reinterpret_cast<uintptr_t>(big));
    EXPECT_EQ(info.state, kStateCommitted);
    EXPECT_TRUE(Free(big, 0, kRelease));
    // More than the whole range is refused.
    EXPECT_EQ(Allocate(nullptr, size_t(1) << 46, kReserve), nullptr);
}

TEST(Vm, ThreadsReserveCommitAndReleaseAtOnce) {
    const size_t reserved = ReservedBytes();
    auto worker = [](int id) {
        std::vector<std::pair<unsigned char*, size_t>> mine;
        uint32_t x = 12345u + static_cast<uint32_t>(id);
        for (int i = 0; i < 3000; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            const size_t pages = 1 + x % 40;
            auto* p = static_cast<unsigned char*>(Allocate(nullptr, pages * kPageSize, kReserve | kCommit));
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(p[0], 0);
            ASSERT_EQ(p[pages * kPageSize - 1], 0);
            p[0] = p[pages * kPageSize - 1] = static_cast<unsigned char>(id + 1);
            mine.emplace_back(p, pages);
            if (x % 3 != 0) {
                const auto [q, n] = mine[x % mine.size()];
                ASSERT_EQ(q[0], id + 1);
                ASSERT_EQ(q[n * kPageSize - 1], id + 1);
                ASSERT_TRUE(Free(q, 0, kRelease));
                mine[x % mine.size()] = mine.back();
                mine.pop_back();
            }
        }
        for (const auto& [q, n] : mine)
            ASSERT_TRUE(Free(q, 0, kRelease));
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(worker, t);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(ReservedBytes(), reserved);
}

} // namespace
