#include "ostrel/support.h"

#include "ostrel/core/memorymanager.h"
#include "ostrel/core/watermark.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using Ostrel::MemoryManager;

namespace {

// Two hook sets whose release functions check that they free only what their own
// allocation function made (by a tag written in front of the block).
template <uint32_t Tag>
struct TaggedHooks {
    static std::atomic<uint64_t> allocations;
    static std::atomic<uint64_t> releases;
    static std::atomic<uint64_t> mismatches;
    static void* Allocate(size_t size) {
        auto* raw = static_cast<uint32_t*>(std::malloc(size + 16));
        if (raw == nullptr)
            return nullptr;
        raw[0] = Tag;
        allocations.fetch_add(1, std::memory_order_relaxed);
        return reinterpret_cast<char*>(raw) + 16;
    }
    static void Release(void* block) {
        auto* raw = reinterpret_cast<uint32_t*>(static_cast<char*>(block) - 16);
        if (raw[0] != Tag)
            mismatches.fetch_add(1, std::memory_order_relaxed);
        releases.fetch_add(1, std::memory_order_relaxed);
        std::free(raw);
    }
};
template <uint32_t Tag> std::atomic<uint64_t> TaggedHooks<Tag>::allocations{0};
template <uint32_t Tag> std::atomic<uint64_t> TaggedHooks<Tag>::releases{0};
template <uint32_t Tag> std::atomic<uint64_t> TaggedHooks<Tag>::mismatches{0};

using HooksA = TaggedHooks<0xA11A>;
using HooksB = TaggedHooks<0xB22B>;

// Puts the program's counting hooks back whatever a test installed.
struct RestoreHooks {
    ~RestoreHooks() { Ostrel::SetAllocationHooks(OstrelTest::CountingAllocate, OstrelTest::CountingRelease); }
};

} // namespace

TEST(MemoryManager, BlocksGoBackToTheFunctionOfTheHooksThatMadeThem) {
    RestoreHooks restore;
    MemoryManager* manager = MemoryManager::GetDefault();
    ASSERT_NE(manager, nullptr);

    Ostrel::SetAllocationHooks(nullptr, nullptr);
    void* plain = MemoryManager::Allocate(manager, 40, "Test", __LINE__, MemoryManager::kObject);
    Ostrel::SetAllocationHooks(HooksA::Allocate, HooksA::Release);
    void* a = MemoryManager::Allocate(manager, 40, "Test", __LINE__, MemoryManager::kObject);
    Ostrel::SetAllocationHooks(HooksB::Allocate, HooksB::Release);
    void* b = MemoryManager::Allocate(manager, 40, "Test", __LINE__, MemoryManager::kObject);
    const uint64_t releasesA = HooksA::releases, releasesB = HooksB::releases;

    // Freed under yet other hooks: each block still reaches its own release function
    // (the plain one C free, which ASan checks).
    Ostrel::SetAllocationHooks(OstrelTest::CountingAllocate, OstrelTest::CountingRelease);
    MemoryManager::Free(manager, b, MemoryManager::kObject);
    MemoryManager::Free(manager, a, MemoryManager::kObject);
    MemoryManager::Free(manager, plain, MemoryManager::kObject);
    EXPECT_EQ(HooksA::releases, releasesA + 1);
    EXPECT_EQ(HooksB::releases, releasesB + 1);
    EXPECT_EQ(HooksA::mismatches + HooksB::mismatches, 0u);
}

TEST(MemoryManager, UserPointersKeepSixteenByteAlignmentAndTheHeaderSize) {
    EXPECT_EQ(MemoryManager::GetHeaderSize(), 16u);
    std::vector<void*> blocks;
    for (size_t size : {0, 1, 3, 4, 15, 16, 17, 100, 4097}) {
        void* p = MemoryManager::Allocate(MemoryManager::GetDefault(), size, "Test", __LINE__, MemoryManager::kArray);
        ASSERT_NE(p, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << size;
        EXPECT_EQ(static_cast<char*>(p) - static_cast<char*>(MemoryManager::GetBlockStart(p)),
                  static_cast<ptrdiff_t>(MemoryManager::GetHeaderSize()));
        std::memset(p, 0xCD, size);
        blocks.push_back(p);
    }
    void* z = MemoryManager::AllocateZeroed(24);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(z) % 16, 0u);
    MemoryManager::FreeZeroed(z);
    for (void* p : blocks)
        MemoryManager::Free(MemoryManager::GetDefault(), p, MemoryManager::kArray);
    EXPECT_EQ(MemoryManager::Free(MemoryManager::GetDefault(), nullptr, MemoryManager::kArray), 0);
}

TEST(MemoryManager, SizesThatWouldWrapAreRefused) {
    EXPECT_EQ(MemoryManager::Allocate(nullptr, SIZE_MAX, "Test", __LINE__, MemoryManager::kObject), nullptr);
    EXPECT_EQ(MemoryManager::Allocate(nullptr, SIZE_MAX - 8, "Test", __LINE__, MemoryManager::kObject), nullptr);
    EXPECT_EQ(MemoryManager::AllocateZeroed(SIZE_MAX - 4), nullptr);
    EXPECT_EQ(MemoryManager::AllocateZeroedArray(SIZE_MAX / 2 + 1, 2), nullptr);
    EXPECT_EQ(MemoryManager::AllocateZeroedArray(0, 8), nullptr);
    EXPECT_EQ(MemoryManager::AllocateZeroedArray(8, 0), nullptr);
    EXPECT_EQ(MemoryManager::AllocateZeroed(0), nullptr);
}

TEST(MemoryManager, ZeroedBuffersGrowOnlyWhenAskedForMore) {
    auto* p = static_cast<uint8_t*>(MemoryManager::AllocateZeroedArray(4, 8));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(p[i], 0);
    for (int i = 0; i < 32; ++i)
        p[i] = static_cast<uint8_t>(i + 1);

    struct Case {
        size_t size;
        bool same;
    };
    const Case cases[] = {{1, true}, {31, true}, {32, true}, {0, false}, {33, false}, {100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        void* q = MemoryManager::ReallocateZeroed(p, c.size);
        if (c.size == 0) {
            EXPECT_EQ(q, nullptr); // the old buffer is kept
            continue;
        }
        if (c.same) {
            EXPECT_EQ(q, p);
            continue;
        }
        ASSERT_NE(q, p);
        auto* grown = static_cast<uint8_t*>(q);
        for (int i = 0; i < 32; ++i)
            ASSERT_EQ(grown[i], i + 1);
        for (size_t i = 32; i < c.size; ++i)
            ASSERT_EQ(grown[i], 0);
        p = grown;
    }
    void* fresh = MemoryManager::ReallocateZeroed(nullptr, 8);
    ASSERT_NE(fresh, nullptr);
    MemoryManager::FreeZeroed(fresh);
    MemoryManager::FreeZeroed(p);
    MemoryManager::FreeZeroed(nullptr);
}

TEST(MemoryManager, AccountingMovesTheByteCountAndTheUsageMark) {
    MemoryManager* manager = MemoryManager::GetDefault();
    const uint32_t before = manager->GetByteCount();
    MemoryManager::AddAllocation(manager, 100);
    MemoryManager::AddAllocation(manager, 50);
    MemoryManager::RemoveAllocation(manager, 30);
    EXPECT_EQ(manager->GetByteCount(), before + 120);
    ASSERT_NE(manager->GetUsage(), nullptr);
    EXPECT_STREQ(manager->GetUsage()->GetName().CStr(), "Default memory manager");
    EXPECT_GE(manager->GetUsage()->GetHigh(), before + 150);
    MemoryManager::RemoveAllocation(manager, 120);
    EXPECT_EQ(manager->GetByteCount(), before);
}

TEST(MemoryManager, TheProgramsHooksServeTheMiddleware) {
    const uint64_t allocations = OstrelTest::g_hookAllocations, releases = OstrelTest::g_hookReleases;
    void* p = MemoryManager::AllocateTagged(48, "Core", 136);
    ASSERT_NE(p, nullptr);
    MemoryManager::Free(p);
    EXPECT_EQ(OstrelTest::g_hookAllocations, allocations + 1);
    EXPECT_EQ(OstrelTest::g_hookReleases, releases + 1);
}

TEST(MemoryManager, SystemCallsSkipTheHeader) {
    const uint64_t before = OstrelTest::g_hookAllocations;
    void* p = MemoryManager::SystemAllocate(32);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(OstrelTest::g_hookAllocations, before + 1);
    MemoryManager::SystemFree(OstrelTest::CountingRelease, p);
    void* q = MemoryManager::SystemAllocate(8);
    MemoryManager::SystemFree(OstrelTest::CountingRelease, q);
}

// Threads allocate and free while another swaps the hooks: no block may ever reach the
// release function of a pair that did not make it.
TEST(MemoryManager, ConcurrentHookSwapsNeverMismatchAPair) {
    RestoreHooks restore;
    const uint64_t mismatchesBefore = HooksA::mismatches + HooksB::mismatches;
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&stop] {
            while (!stop.load(std::memory_order_relaxed)) {
                void* blocks[8];
                for (void*& b : blocks)
                    b = MemoryManager::Allocate(MemoryManager::GetDefault(), 24, "Test", __LINE__, MemoryManager::kObject);
                for (void* b : blocks)
                    MemoryManager::Free(MemoryManager::GetDefault(), b, MemoryManager::kObject);
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        if (i % 2)
            Ostrel::SetAllocationHooks(HooksA::Allocate, HooksA::Release);
        else
            Ostrel::SetAllocationHooks(HooksB::Allocate, HooksB::Release);
    }
    stop = true;
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(HooksA::mismatches + HooksB::mismatches, mismatchesBefore);
}
