#include "kestle/memory/membootstrap.h"

#include "kestle/memory/asanpoison.h"
#include "kestle/memory/dlheap272.h"
#include "kestle/memory/dlheap283.h"
#include "kestle/memory/freepagepool.h"
#include "kestle/memory/memalloc.h"
#include "kestle/memory/pageallocator.h"
#include "kestle/memory/systempagesource.h"
#include "kestle/memory/testpage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using KestleTest::kPage;

TEST(MemoryBootstrap, EngineTableIsFilled) {
    ASSERT_TRUE(System::Memory::IsBootstrapped());
    EXPECT_NE(Kestle::GetDefaultAllocator(), nullptr);
    EXPECT_EQ(System::Memory::DefaultHeap, Kestle::GetDefaultAllocator());
    ASSERT_NE(System::Memory::PageAllocator, nullptr);
    for (uint32_t i = 0; i < System::Memory::kSmallPoolCount; ++i) {
        SCOPED_TRACE(i);
        Kestle::Allocator* pool = System::Memory::SmallPools[i];
        ASSERT_NE(pool, nullptr);
        const size_t size = 4 * (i + 1);
        EXPECT_EQ(pool->GetMaxBlockSize(), size);
        EXPECT_EQ(pool->GetAlignment(), System::Memory::DefaultAlignment(size));
        // The pool object itself lives in the engine default heap.
        EXPECT_EQ(Kestle::FindAllocator(pool), System::Memory::DefaultHeap);
    }
    // A nested start only counts.
    EXPECT_TRUE(System::Memory::BootstrapStart());
    System::Memory::BootstrapStop();
    EXPECT_TRUE(System::Memory::IsBootstrapped());
}

// A heap-like allocator whose usable size includes a 16-byte header: a block is
// one page run with the header in front of the payload, and the bytes after the
// payload are poisoned, so a copy that reads past the payload is caught.
class HeaderedAllocator : public Kestle::Allocator {
public:
    static constexpr size_t kHeader = 16;
    explicit HeaderedAllocator(Kestle::PageSource* s) : Allocator(s) { RegisterWithMap(); }
    ~HeaderedAllocator() override {
        BeginDestruction();
        ReleaseAllPages();
        UnregisterFromMap();
    }
    void* Allocate(size_t size) override {
        const size_t run = (size + kHeader + kPage - 1) / kPage * kPage;
        auto* base = static_cast<char*>(AllocatePages(nullptr, run, Kestle::PageSource::kCommit));
        if (!base)
            return nullptr;
        std::memcpy(base, &size, sizeof(size));
        KESTLE_POISON(base + kHeader + size, run - kHeader - size);
        return base + kHeader;
    }
    void* AllocateAligned(size_t size, size_t) override { return Allocate(size); }
    void* Reallocate(void*, size_t) override { return nullptr; }
    void* ReallocateAligned(void*, size_t, size_t) override { return nullptr; }
    void Free(void* p) override { FreePages(static_cast<char*>(p) - kHeader, 0, Kestle::PageSource::kRelease); }
    size_t GetMaxBlockSize() const override { return 1 << 20; }
    size_t GetBlockSize(const void* p, size_t* header, size_t* trailer) const override {
        size_t size;
        std::memcpy(&size, static_cast<const char*>(p) - kHeader, sizeof(size));
        if (header)
            *header = kHeader;
        if (trailer)
            *trailer = 0;
        return size + kHeader;
    }
    size_t GetAlignment() const override { return 16; }
    const char* GetName() const override { return "headered"; }
};

void FillPattern(void* p, size_t n, uint32_t seed) {
    auto* b = static_cast<unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(seed * 31 + i * 7);
}
size_t MatchingPrefix(const void* p, size_t n, uint32_t seed) {
    const auto* b = static_cast<const unsigned char*>(p);
    size_t i = 0;
    while (i < n && b[i] == static_cast<unsigned char>(seed * 31 + i * 7))
        ++i;
    return i;
}

TEST(MemoryReallocate, MovesCopyTheSmallerOfSizeAndPayload) {
    HeaderedAllocator heap(Kestle::GetSystemPageSource());
    Kestle::Allocator* page = System::Memory::PageAllocator;
    Kestle::Allocator* pool64 = System::Memory::SmallPools[15];
    Kestle::Allocator* pool16 = System::Memory::SmallPools[3];
    Kestle::MemoryInterface* mi = Kestle::GetMemoryInterface();
    const struct {
        const char* name;
        Kestle::Allocator* from;
        size_t fromSize;
        Kestle::Allocator* to;
        size_t toSize;
        size_t copied;
    } cases[] = {
        {"pool to page", pool16, 16, page, 8192, 16},
        {"heap to pool", &heap, 40, pool64, 64, 40},
        {"heap to page", &heap, 5000, page, 4096, 4096},
        {"page to heap", page, 4096, &heap, 100, 100},
        {"page to heap, grow", page, 4000, &heap, 9000, 4000},
        {"page to pool", page, 8192, pool64, 48, 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        void* p = mi->Allocate(Kestle::kKindRaw, c.fromSize, c.from, nullptr, nullptr, nullptr, 0, nullptr);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(Kestle::FindAllocator(p), c.from);
        FillPattern(p, c.fromSize, 3);
        void* q = System::Memory::Reallocate(c.to, p, c.toSize);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(Kestle::FindAllocator(q), c.to);
        EXPECT_GE(MatchingPrefix(q, c.toSize, 3), c.copied);
        if (c.copied < c.toSize && c.copied < c.fromSize) {
            EXPECT_EQ(MatchingPrefix(q, c.toSize, 3), c.copied);
        }
        System::Memory::FreeBlock(q);
    }
    // Null allocates; the same owner resizes in place through the interface.
    void* p = System::Memory::Reallocate(pool16, nullptr, 16);
    EXPECT_EQ(Kestle::FindAllocator(p), pool16);
    EXPECT_EQ(System::Memory::Reallocate(pool16, p, 12), p);
    size_t payload = 0;
    EXPECT_EQ(System::Memory::GetBlockInfo(p, &payload, nullptr, nullptr), pool16);
    EXPECT_EQ(payload, 16u);
    System::Memory::FreeBlock(p);
    EXPECT_EQ(System::Memory::GetBlockInfo(nullptr, &payload, nullptr, nullptr), nullptr);
    EXPECT_EQ(payload, 0u);
    // ReallocateDefault picks the target by size.
    void* r = System::Memory::ReallocateDefault(nullptr, 24);
    EXPECT_EQ(Kestle::FindAllocator(r), System::Memory::SmallPools[5]);
    r = System::Memory::ReallocateDefault(r, 8192);
    EXPECT_EQ(Kestle::FindAllocator(r), page);
    System::Memory::FreeBlock(r);
}

// Every allocator of the engine table, replaced for the test by fresh ones so
// that their destruction can be checked.
class StressTable {
public:
    // mode: 0 the engine default heap is the framework heap, 1 a new heap 2.83,
    // 2 a new heap 2.72.
    StressTable(Kestle::PageSource* source, int mode) {
        saved[0] = System::Memory::DefaultHeap;
        saved[1] = System::Memory::PageAllocator;
        for (uint32_t i = 0; i < System::Memory::kSmallPoolCount; ++i)
            savedPools[i] = System::Memory::SmallPools[i];
        frameworkHeap = System::Memory::ConstructFrameworkHeap(heapStorage, sizeof(heapStorage), source);
        heap = frameworkHeap;
        if (mode == 1)
            heap = new (frameworkHeap) Kestle::DLHeap283(source);
        else if (mode == 2)
            heap = new (frameworkHeap) Kestle::DLHeap272(source);
        System::Memory::DefaultHeap = heap;
        for (uint32_t i = 0; i < System::Memory::kSmallPoolCount; ++i) {
            const size_t size = 4 * (i + 1);
            System::Memory::SmallPools[i] =
                new (heap) Kestle::FreePagePool(size, System::Memory::DefaultAlignment(size), source);
        }
        System::Memory::PageAllocator = new (frameworkHeap) Kestle::PageAllocator(source);
    }
    ~StressTable() {
        for (uint32_t i = 0; i < System::Memory::kSmallPoolCount; ++i) {
            System::Memory::SmallPools[i]->Destroy(Kestle::Allocator::kDestroyFree);
            System::Memory::SmallPools[i] = savedPools[i];
        }
        System::Memory::PageAllocator->Destroy(Kestle::Allocator::kDestroyFree);
        if (heap != frameworkHeap)
            heap->Destroy(Kestle::Allocator::kDestroyFree);
        System::Memory::DestroyFrameworkHeap(frameworkHeap);
        System::Memory::DefaultHeap = saved[0];
        System::Memory::PageAllocator = saved[1];
    }
    Kestle::Allocator* heap;
    Kestle::Allocator* frameworkHeap;

private:
    alignas(64) unsigned char heapStorage[System::Memory::kFrameworkHeapStorage];
    Kestle::Allocator* saved[2];
    Kestle::Allocator* savedPools[System::Memory::kSmallPoolCount];
};

struct StressBlock {
    void* p;
    size_t size;
    uint32_t seed;
};

// Allocates through SelectAllocator on several threads, checks owner, alignment and
// contents, frees through the address map alone (some blocks on other threads),
// then destroys every allocator with blocks still outstanding.
class MemoryStress : public ::testing::TestWithParam<int> {};

TEST_P(MemoryStress, AllAllocatorsAcrossThreads) {
    Kestle::AllocatorMap* map = Kestle::GetAllocatorMap();
    const size_t baseline = map->TotalSystemBytes() - map->PageTableCount() * kPage;
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        auto table = std::make_unique<StressTable>(Kestle::GetSystemPageSource(), GetParam());
        ASSERT_EQ(Kestle::FindAllocator(table->heap), table->heap == table->frameworkHeap ? nullptr : table->frameworkHeap);
        std::mutex handoffLock;
        std::vector<StressBlock> handoff;
        std::atomic<int> faults{0};
        auto worker = [&](uint32_t id) {
            std::mt19937 rng(1234 + id);
            std::vector<StressBlock> mine;
            const size_t alignments[] = {System::Memory::kDefaultAlignment, 1, 4, 8, 16, 32, 64, 128};
            auto check = [&](const StressBlock& b) {
                if (MatchingPrefix(b.p, b.size, b.seed) != b.size) {
                    ADD_FAILURE() << "block of " << b.size << " bytes changed";
                    faults.fetch_add(1);
                }
            };
            auto release = [&](const StressBlock& b) {
                check(b);
                System::Memory::FreeBlock(b.p);
            };
            for (uint32_t i = 0; i < 1500; ++i) {
                const uint32_t roll = rng() % 100;
                size_t size = roll < 60 ? rng() % 65 : roll < 90 ? 65 + rng() % 4000 : roll < 98 ? rng() % 70000
                                                                                                 : rng() % 600000;
                const size_t alignment = alignments[rng() % 8];
                Kestle::Allocator* chosen = System::Memory::SelectFor(size, alignment);
                void* p = System::Memory::AllocateBlockAligned(size, alignment);
                if (!p) {
                    if (size != 0) {
                        ADD_FAILURE() << "size " << size << " alignment " << alignment << " refused";
                        faults.fetch_add(1);
                    }
                    continue;
                }
                const size_t want = alignment == System::Memory::kDefaultAlignment
                                        ? System::Memory::DefaultAlignment(size)
                                        : alignment;
                if (reinterpret_cast<uintptr_t>(p) % (want < 16 ? want : 16) != 0 ||
                    reinterpret_cast<uintptr_t>(p) % want != 0 || Kestle::FindAllocator(p) != chosen) {
                    ADD_FAILURE() << "size " << size << " alignment " << alignment << " owner or alignment wrong";
                    faults.fetch_add(1);
                }
                StressBlock b{p, size, id * 100000 + i};
                FillPattern(p, size, b.seed);
                if (rng() % 8 == 0) {
                    std::lock_guard<std::mutex> hold(handoffLock);
                    handoff.push_back(b);
                } else {
                    mine.push_back(b);
                }
                if (!mine.empty() && rng() % 3 == 0) {
                    const size_t k = rng() % mine.size();
                    StressBlock& victim = mine[k];
                    if (rng() % 2) {
                        check(victim);
                        const size_t newSize = rng() % 5000 + 1;
                        void* q = System::Memory::ReallocateDefault(victim.p, newSize);
                        if (!q) {
                            ADD_FAILURE() << "reallocation " << victim.size << " to " << newSize << " refused";
                            faults.fetch_add(1);
                        } else {
                            const size_t kept = newSize < victim.size ? newSize : victim.size;
                            if (MatchingPrefix(q, kept, victim.seed) != kept)
                                faults.fetch_add(1);
                            victim = StressBlock{q, newSize, victim.seed + 7};
                            FillPattern(q, newSize, victim.seed);
                        }
                    } else {
                        release(victim);
                        victim = mine.back();
                        mine.pop_back();
                    }
                }
                if (rng() % 4 == 0) {
                    StressBlock other{};
                    {
                        std::lock_guard<std::mutex> hold(handoffLock);
                        if (!handoff.empty()) {
                            other = handoff.back();
                            handoff.pop_back();
                        }
                    }
                    if (other.p)
                        release(other);
                }
            }
            // Free half of what is left; the rest goes with the allocators.
            for (size_t k = 0; k < mine.size(); k += 2)
                release(mine[k]);
            for (size_t k = 1; k < mine.size(); k += 2)
                check(mine[k]);
        };
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back(worker, static_cast<uint32_t>(t));
        for (auto& th : pool)
            th.join();
        EXPECT_EQ(faults.load(), 0);
        table.reset();
        EXPECT_EQ(map->TotalSystemBytes() - map->PageTableCount() * kPage, baseline);
    }
}

INSTANTIATE_TEST_SUITE_P(EngineDefaultHeap, MemoryStress, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::string(i.param == 0 ? "Framework283" : i.param == 1 ? "New283" : "New272");
                         });

} // namespace
