#include "vesk/support/hostmemory.h"

#include "vesk/system/playermemory.h"
#include "vesk/api/playerobject.h"
#include "vesk/system/diagnostics.h"
#include "vesk/veskplayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <random>
#include <set>
#include <vector>

namespace {

using namespace Vesk;
using VeskTest::LibraryScope;
using VeskTest::Pages;

int64_t LiveChunks() {
    std::lock_guard<std::mutex> guard(Pages().lock);
    return static_cast<int64_t>(Pages().live.size());
}

TEST(PlayerMemory, SizeClassesAndNamedPoolsHaveTheirBlockCounts) {
    LibraryScope library;
    SmallObjectHeap heap(nullptr);
    const struct {
        uint32_t element;
        uint32_t header;
        uint32_t blocks;
    } rows[] = {{8, 24, 509}, {16, 32, 254}, {32, 32, 127}, {48, 32, 84}, {64, 32, 63}, {80, 32, 50}};
    ASSERT_EQ(heap.PoolCount(), 6u);
    for (uint32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(heap.PoolAt(i), nullptr);
        EXPECT_EQ(heap.PoolAt(i)->ElementSize(), rows[i].element);
        EXPECT_EQ(heap.PoolAt(i)->HeaderSize(), rows[i].header);
        EXPECT_EQ(heap.PoolAt(i)->BlocksPerPage(), rows[i].blocks);
        EXPECT_STREQ(heap.PoolAt(i)->Name(), "SmallObject");
    }
    static const char kThread[] = "ScriptThread";
    static const char kObject[] = "SObject";
    BlockPool* thread = heap.FindOrCreatePool(kThread, 352, 8);
    BlockPool* object = heap.FindOrCreatePool(kObject, 224, 4);
    ASSERT_NE(thread, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(thread->BlocksPerPage(), 11u);
    EXPECT_EQ(thread->HeaderSize(), 24u);
    EXPECT_EQ(object->BlocksPerPage(), 18u);
    EXPECT_EQ(object->HeaderSize(), 24u);
    EXPECT_EQ(heap.FindOrCreatePool(kThread, 352, 8), thread); // by name address
    EXPECT_EQ(heap.PoolCount(), 8u);
}

TEST(PlayerMemory, RequestsAreRoutedBySize) {
    LibraryScope library;
    SmallObjectHeap heap(nullptr);
    const struct {
        size_t size;
        int pool; // -1: the host
    } rows[] = {{0, 0}, {1, 0}, {8, 0}, {9, 1}, {16, 1}, {17, 2}, {32, 2}, {33, 3}, {48, 3},
                {49, 4}, {64, 4}, {65, 5}, {80, 5}, {81, -1}, {4000, -1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.size);
        const int64_t hostBefore = VeskTest::Host().allocations.load();
        void* p = PlayerMemory::Allocate(&heap, nullptr, row.size);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
        const PageRegistry::Entry e = PageRegistry::Current()->Lookup(reinterpret_cast<uintptr_t>(p));
        if (row.pool < 0) {
            EXPECT_EQ(e.heap, nullptr);
            EXPECT_EQ(VeskTest::Host().allocations.load(), hostBefore + 1);
        } else {
            EXPECT_EQ(e.heap, &heap);
            const auto* page = reinterpret_cast<const PoolPage*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(4095));
            EXPECT_EQ(page->pool, uint32_t(row.pool) + 1);
        }
        PlayerMemory::Free(p);
    }
    // No heap: library-wide storage from the host.
    void* p = PlayerMemory::Allocate(nullptr, nullptr, 16);
    EXPECT_EQ(PageRegistry::Current()->Lookup(reinterpret_cast<uintptr_t>(p)).heap, nullptr);
    PlayerMemory::Free(p);
    PlayerMemory::Free(nullptr);
}

TEST(PlayerMemory, ALargerRequestThanItsPoolFallsBack) {
    LibraryScope library;
    SmallObjectHeap heap(nullptr);
    static const char kName[] = "Small";
    BlockPool* pool = heap.FindOrCreatePool(kName, 24, 8);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->Allocate(25), nullptr);
    void* fits = PlayerMemory::Allocate(&heap, pool, 24);
    void* larger = PlayerMemory::Allocate(&heap, pool, 40); // the 48-byte class
    void* huge = PlayerMemory::Allocate(&heap, pool, 500);  // the host
    const auto pageOf = [](void* p) {
        return reinterpret_cast<const PoolPage*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(4095));
    };
    EXPECT_EQ(pageOf(fits)->pool, 7u);
    EXPECT_EQ(pageOf(larger)->pool, 4u);
    EXPECT_EQ(PageRegistry::Current()->Lookup(reinterpret_cast<uintptr_t>(huge)).heap, nullptr);
    std::memset(larger, 0xAB, 40);
    PlayerMemory::Free(fits);
    PlayerMemory::Free(larger);
    PlayerMemory::Free(huge);
}

TEST(PlayerMemory, PagesMoveBetweenListsAndChunksGoBack) {
    LibraryScope library;
    const int64_t chunksBefore = LiveChunks();
    SmallObjectHeap heap(nullptr);
    std::vector<void*> blocks;
    for (int i = 0; i < 509; ++i)
        blocks.push_back(PlayerMemory::Allocate(&heap, nullptr, 8));
    EXPECT_EQ(LiveChunks(), chunksBefore + 1);
    for (void* p : blocks)
        EXPECT_GT(reinterpret_cast<uintptr_t>(p), uintptr_t(1) << 32);
    const uintptr_t firstPage = reinterpret_cast<uintptr_t>(blocks[0]) & ~uintptr_t(4095);
    for (void* p : blocks)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(4095), firstPage);
    // The 510th takes a second page (and, with 4 KB chunks, a second chunk).
    void* extra = PlayerMemory::Allocate(&heap, nullptr, 8);
    EXPECT_NE(reinterpret_cast<uintptr_t>(extra) & ~uintptr_t(4095), firstPage);
    EXPECT_EQ(LiveChunks(), chunksBefore + 2);
    // Freeing every block of the first page gives its chunk back.
    for (void* p : blocks)
        PlayerMemory::Free(p);
    EXPECT_EQ(LiveChunks(), chunksBefore + 1);
    EXPECT_EQ(heap.ChunkCount(), 1u);
    PlayerMemory::Free(extra);
    EXPECT_EQ(LiveChunks(), chunksBefore);
    EXPECT_EQ(PageRegistry::Current()->ChunkCount(), 0u);
    // A later request gets a new chunk.
    void* again = PlayerMemory::Allocate(&heap, nullptr, 8);
    EXPECT_EQ(LiveChunks(), chunksBefore + 1);
    PlayerMemory::Free(again);
}

TEST(PlayerMemory, LargeChunksHoldManyPages) {
    LibraryScope library(true, 65536);
    SmallObjectHeap heap(nullptr);
    std::vector<void*> blocks;
    for (int i = 0; i < 509 * 3; ++i)
        blocks.push_back(PlayerMemory::Allocate(&heap, nullptr, 8));
    EXPECT_EQ(heap.ChunkCount(), 1u);
    EXPECT_EQ(heap.FreePageCount(), 13u);
    for (void* p : blocks)
        PlayerMemory::Free(p);
    EXPECT_EQ(heap.ChunkCount(), 0u);
    EXPECT_EQ(heap.FreePageCount(), 0u);
}

TEST(PlayerMemory, WithoutPageAllocatorEverythingIsTheHosts) {
    LibraryScope library(false);
    EXPECT_EQ(PageRegistry::Current(), nullptr);
    SmallObjectHeap heap(nullptr);
    EXPECT_EQ(heap.PoolCount(), 6u);
    EXPECT_EQ(heap.PoolAt(0), nullptr);
    static const char kName[] = "SObject";
    EXPECT_EQ(heap.FindOrCreatePool(kName, 224, 4), nullptr);
    EXPECT_EQ(heap.PoolCount(), 6u);
    const int64_t before = VeskTest::Host().allocations.load();
    const int64_t freesBefore = VeskTest::Host().frees.load();
    void* p = PlayerMemory::Allocate(&heap, nullptr, 8);
    EXPECT_EQ(VeskTest::Host().allocations.load(), before + 1);
    PlayerMemory::Free(p);
    EXPECT_EQ(VeskTest::Host().frees.load(), freesBefore + 1);
}

TEST(PlayerMemory, PageAllocatorFailureGivesNull) {
    LibraryScope library;
    SmallObjectHeap heap(nullptr);
    {
        std::lock_guard<std::mutex> guard(Pages().lock);
        Pages().failAfter = 0;
    }
    EXPECT_EQ(PlayerMemory::Allocate(&heap, nullptr, 8), nullptr);
    {
        std::lock_guard<std::mutex> guard(Pages().lock);
        Pages().failAfter = -1;
    }
    void* p = PlayerMemory::Allocate(&heap, nullptr, 8);
    EXPECT_NE(p, nullptr);
    PlayerMemory::Free(p);
}

TEST(PlayerMemory, DestroyingAHeapReturnsEveryChunkAndCountsWhatWasOut) {
    LibraryScope library;
    const int64_t before = LiveChunks();
    std::string report;
    static std::string* sink = &report;
    const TextSink old = VeskSystem::SetDebugSink([](const char* t) { *sink += t; });
    uint32_t inUse = 0;
    {
        SmallObjectHeap heap(nullptr);
        static const char kName[] = "ScriptThread";
        BlockPool* pool = heap.FindOrCreatePool(kName, 352, 8);
        for (int i = 0; i < 30; ++i)
            PlayerMemory::Allocate(&heap, nullptr, size_t(1 + i));
        for (int i = 0; i < 12; ++i)
            PlayerMemory::Allocate(&heap, pool, 352);
        EXPECT_GT(LiveChunks(), before);
        inUse = heap.Destroy();
    }
    VeskSystem::SetDebugSink(old);
    EXPECT_EQ(inUse, 42u);
    EXPECT_EQ(LiveChunks(), before);
    EXPECT_EQ(PageRegistry::Current()->ChunkCount(), 0u);
    EXPECT_NE(report.find("42 blocks in use"), std::string::npos);
}

TEST(PlayerMemory, DestroyedPlayerGivesBackItsChunks) {
    LibraryScope library;
    {
        // The registry's tree nodes for this address range stay with the registry.
        VeskPlayer warmUp;
        PlayerMemory::Free(PlayerMemory::Allocate(&warmUp.GetPlayerObject()->heap, nullptr, 40));
    }
    const int64_t before = LiveChunks();
    const int64_t hostBefore = VeskTest::Host().live.load();
    {
        VeskPlayer player;
        ASSERT_NE(player.GetPlayerObject(), nullptr);
        for (int i = 0; i < 600; ++i)
            PlayerMemory::Allocate(&player.GetPlayerObject()->heap, nullptr, 40);
        EXPECT_GT(LiveChunks(), before);
    }
    EXPECT_EQ(LiveChunks(), before);
    EXPECT_EQ(VeskTest::Host().live.load(), hostBefore);
}

TEST(PlayerMemory, AChunkOffItsAlignmentIsGivenBack) {
    LibraryScope library;
    static int64_t given = 0;
    static int64_t returned = 0;
    given = returned = 0;
    VeskSystem::InstallPageAllocator(
        4096,
        [](void*) -> void* {
            ++given;
            return static_cast<unsigned char*>(std::aligned_alloc(4096, 8192)) + 2048;
        },
        [](void* page, void*) {
            ++returned;
            std::free(static_cast<unsigned char*>(page) - 2048);
        });
    SmallObjectHeap heap(nullptr);
    EXPECT_EQ(PlayerMemory::Allocate(&heap, nullptr, 8), nullptr);
    EXPECT_EQ(given, 1);
    EXPECT_EQ(returned, 1);
    EXPECT_EQ(heap.ChunkCount(), 0u);
}

#if defined(__SANITIZE_ADDRESS__)
// Freed pool blocks are poisoned, so a use after free is still reported.
TEST(PlayerMemoryDeathTest, UseOfAFreedBlockIsReported) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            LibraryScope library;
            SmallObjectHeap heap(nullptr);
            auto* keep = static_cast<volatile unsigned char*>(PlayerMemory::Allocate(&heap, nullptr, 32));
            auto* p = static_cast<volatile unsigned char*>(PlayerMemory::Allocate(&heap, nullptr, 32));
            PlayerMemory::Free(const_cast<unsigned char*>(p));
            p[16] = 1;
            (void)keep;
        },
        "use-after-poison");
}
#endif

TEST(PlayerMemory, RandomTrafficMatchesAModel) {
    LibraryScope library;
    SmallObjectHeap heap(nullptr);
    std::mt19937 random(7);
    struct Live {
        unsigned char* p;
        size_t size;
        unsigned char fill;
    };
    std::vector<Live> live;
    for (int step = 0; step < 20000; ++step) {
        if (live.empty() || random() % 3 != 0) {
            const size_t size = random() % 120;
            auto* p = static_cast<unsigned char*>(PlayerMemory::Allocate(&heap, nullptr, size));
            ASSERT_NE(p, nullptr);
            const unsigned char fill = static_cast<unsigned char>(random());
            std::memset(p, fill, size);
            live.push_back({p, size, fill});
        } else {
            const size_t i = random() % live.size();
            for (size_t k = 0; k < live[i].size; ++k)
                ASSERT_EQ(live[i].p[k], live[i].fill);
            PlayerMemory::Free(live[i].p);
            live[i] = live.back();
            live.pop_back();
        }
    }
    for (const Live& l : live)
        PlayerMemory::Free(l.p);
    EXPECT_EQ(heap.ChunkCount(), 0u);
}

} // namespace
