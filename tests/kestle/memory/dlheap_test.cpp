#include "kestle/memory/dlheap272.h"
#include "kestle/memory/dlheap283.h"

#include "kestle/memory/allocatormap.h"
#include "kestle/memory/arenapagesource.h"
#include "kestle/memory/mempagemarker.h"
#include "kestle/memory/pagesource.h"
#include "kestle/memory/systempagesource.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#if defined(KV_ASAN)
#include <sanitizer/asan_interface.h>
#endif

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Kestle::Allocator;
using Kestle::AllocatorMap;
using Kestle::DLHeap272;
using Kestle::DLHeap283;
using Kestle::PageSource;

// A page source over one private arena whose placement the test chooses: each
// reservation goes at the cursor, which then moves by the size plus a gap. A
// gap keeps ranges apart; gap 0 makes them adjacent; a negative step places each
// range just below the previous one.
class ScriptedPageSource : public PageSource {
public:
    static constexpr size_t kArena = size_t(512) << 20;

    ScriptedPageSource() {
        m_arena = static_cast<char*>(
            mmap(nullptr, kArena, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
        // Start on a 64 KB boundary in the middle so that both directions have room.
        uintptr_t mid = (reinterpret_cast<uintptr_t>(m_arena) + kArena / 2) & ~uintptr_t(0xFFFF);
        m_cursor = reinterpret_cast<char*>(mid);
        m_begin = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(m_arena) + 0xFFFF) & ~uintptr_t(0xFFFF));
        m_end = m_arena + kArena;
    }
    ~ScriptedPageSource() override { munmap(m_arena, kArena); }

    // Placement of the next reservations.
    bool descending = false;
    size_t gap = 0x100000;
    int refuseAfter = -1;      // refuse every reservation once this many were made
    bool refuseTopDown = false; // refuse reservations that carry the top-down flag
    bool topDown = true;        // whether the source accepts the top-down flag
    int reservations = 0;
    size_t committed = 0;       // bytes committed now

    void* Allocate(void* address, size_t size, uint32_t flags) override {
        char* at = static_cast<char*>(address);
        if (at != nullptr && !(flags & kReserve)) {
            // Commit inside an existing reservation.
            size = (size + 4095) & ~size_t(4095);
            if (!Inside(at, size))
                return nullptr;
            mprotect(at, size, PROT_READ | PROT_WRITE);
            committed += size;
            return at;
        }
        size = (size + 0xFFFF) & ~size_t(0xFFFF);
        if ((refuseAfter >= 0 && reservations >= refuseAfter) || (refuseTopDown && (flags & kTopDown)))
            return nullptr;
        if (at != nullptr) {
            if (Overlaps(at, size) || at < m_arena || at + size > m_arena + kArena)
                return nullptr;
        } else if (descending) {
            at = m_cursor - size;
            m_cursor = at - gap;
        } else {
            at = m_cursor;
            m_cursor = at + size + gap;
        }
        if (at < m_begin || at + size > m_end || Overlaps(at, size)) {
            // Out of room on the scripted path: the first free spot from the bottom.
            for (at = m_begin; at + size <= m_end && Overlaps(at, size); at += 0x10000) {
            }
            if (at + size > m_end)
                return nullptr;
        }
        ++reservations;
        if (flags & kCommit) {
            mprotect(at, size, PROT_READ | PROT_WRITE);
            committed += size;
        }
        m_ranges[at] = size;
        return at;
    }
    bool Free(void* address, size_t size, uint32_t flags) override {
        char* at = static_cast<char*>(address);
        if (flags == kDecommit) {
            Unpoison(at, size);
            madvise(at, size, MADV_DONTNEED);
            committed -= size;
            return mprotect(at, size, PROT_NONE) == 0;
        }
        auto it = m_ranges.find(at);
        if (it == m_ranges.end())
            return false;
        Unpoison(at, it->second);
        madvise(at, it->second, MADV_DONTNEED);
        mprotect(at, it->second, PROT_NONE);
        m_ranges.erase(it);
        return true;
    }
    bool Query(const void* address, Kestle::PageQueryRecord* out) override {
        char* a = const_cast<char*>(static_cast<const char*>(address));
        out->baseAddress = reinterpret_cast<uintptr_t>(a) & ~uintptr_t(4095);
        auto it = m_ranges.upper_bound(a);
        if (it != m_ranges.begin()) {
            auto prev = std::prev(it);
            if (a < prev->first + prev->second) {
                out->allocationBase = reinterpret_cast<uintptr_t>(prev->first);
                out->regionSize = size_t(prev->first + prev->second - a);
                out->state = kStateCommitted;
                return true;
            }
        }
        out->allocationBase = 0;
        out->regionSize = size_t((it != m_ranges.end() ? it->first : m_arena + kArena) - a);
        out->state = kStateFree;
        return true;
    }
    bool IsValidFlags(uint32_t flags) const override {
        return (flags & ~7u) == 0 && (topDown || (flags & kTopDown) == 0);
    }
    // Reserves a foreign range right at the given address (a neighbour that is not the heap's).
    void Block(char* at, size_t size) { m_ranges[at] = size; }
    size_t Ranges() const { return m_ranges.size(); }

private:
    static void Unpoison(char* at, size_t size) {
#if defined(KV_ASAN)
        ASAN_UNPOISON_MEMORY_REGION(at, size);
#else
        (void)at;
        (void)size;
#endif
    }
    bool Overlaps(char* at, size_t size) const {
        auto it = m_ranges.lower_bound(at + size);
        return it != m_ranges.begin() && std::prev(it)->first + std::prev(it)->second > at;
    }
    bool Inside(char* at, size_t size) const {
        auto it = m_ranges.upper_bound(at);
        return it != m_ranges.begin() && std::prev(it)->first + std::prev(it)->second >= at + size;
    }

    char* m_arena;
    char* m_begin;
    char* m_end;
    char* m_cursor;
    std::map<char*, size_t> m_ranges;
};

// Heaps are built in the test's own storage so that the system bytes they hold
// can be compared before and after without another heap's growth in the way.
constexpr size_t kHeapStorage = 16384;

class HeapTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_baseline = Map().TotalSystemBytes();
        m_tables = Map().PageTableCount();
    }
    AllocatorMap& Map() { return *Kestle::GetAllocatorMap(); }
    PageSource* System() { return Kestle::GetSystemPageSource(); }
    // What the map holds beyond the baseline, not counting page tables it made meanwhile.
    size_t SystemBytesAdded() {
        return Map().TotalSystemBytes() - m_baseline - (Map().PageTableCount() - m_tables) * 4096;
    }

    alignas(64) unsigned char m_storage[kHeapStorage];
    size_t m_baseline = 0;
    uint32_t m_tables = 0;
};

struct HeapKind {
    const char* name;
    Allocator* (*make)(void* storage, PageSource* source);
};

template <class Heap>
Allocator* MakeHeap(void* storage, PageSource* source) {
    static_assert(sizeof(Heap) <= kHeapStorage);
    return new (storage) Heap(source);
}

const HeapKind kHeapKinds[] = {
    {"2.83", &MakeHeap<DLHeap283>},
    {"2.72", &MakeHeap<DLHeap272>},
};

size_t Payload(Allocator* heap, void* p) {
    size_t header = 0;
    size_t trailer = 0;
    size_t usable = heap->GetBlockSize(p, &header, &trailer);
    return usable - header - trailer;
}

uint8_t PatternByte(uint32_t id, size_t i) { return uint8_t((id * 131u) ^ (i * 7u) ^ (i >> 8)); }

// Large blocks get the pattern at a stride and on their last byte, so they stay cheap.
size_t Stride(size_t filled) { return filled > 4096 ? 509 : 1; }

void Fill(uint8_t* p, size_t n, uint32_t id) {
    for (size_t i = 0; i < n; i += Stride(n))
        p[i] = PatternByte(id, i);
    if (n != 0)
        p[n - 1] = PatternByte(id, n - 1);
}

// Checks the first `kept` bytes of a block that was filled with `filled` bytes.
bool Check(const uint8_t* p, size_t kept, uint32_t id, size_t filled) {
    for (size_t i = 0; i < kept; i += Stride(filled)) {
        if (p[i] != PatternByte(id, i))
            return false;
    }
    return filled == 0 || filled > kept || p[filled - 1] == PatternByte(id, filled - 1);
}

bool Check(const uint8_t* p, size_t n, uint32_t id) { return Check(p, n, id, n); }

struct Block {
    uint8_t* p;
    size_t size;
    uint32_t id;
};

// Random allocate / reallocate / free against a model of what each block holds.
// Returns false at the first mismatch.
::testing::AssertionResult Churn(Allocator* heap, AllocatorMap& map, uint32_t seed, int steps,
                                 std::vector<Block>& live, std::function<void(Block)> giveAway = nullptr) {
    std::mt19937 rng(seed);
    uint32_t nextId = seed * 1000003u;
    auto randomSize = [&]() -> size_t {
        uint32_t r = rng() % 100;
        if (r < 60)
            return 1 + rng() % 256;
        if (r < 90)
            return 1 + rng() % 8192;
        if (r < 98)
            return 1 + rng() % 100000;
        return 1 + rng() % 600000;
    };
    for (int step = 0; step < steps; ++step) {
        uint32_t op = rng() % 10;
        if (op < 5 || live.empty()) {
            size_t size = randomSize();
            size_t alignment = size_t(1) << (rng() % 8); // 1 .. 128
            uint8_t* p = static_cast<uint8_t*>(alignment > 16 && (rng() & 1) ? heap->AllocateAligned(size, alignment)
                                                                              : heap->Allocate(size));
            if (p == nullptr)
                return ::testing::AssertionFailure() << "allocation of " << size << " failed";
            bool aligned = (reinterpret_cast<uintptr_t>(p) & 15) == 0;
            if (!aligned)
                return ::testing::AssertionFailure() << "block not 16-aligned";
            if (map.FindAllocator(p) != heap || map.FindAllocator(p + size - 1) != heap)
                return ::testing::AssertionFailure() << "owner of a block is not its heap";
            if (Payload(heap, p) < size)
                return ::testing::AssertionFailure() << "payload " << Payload(heap, p) << " < " << size;
            uint32_t id = nextId++;
            Fill(p, size, id);
            live.push_back({p, size, id});
        } else if (op < 7) {
            size_t i = rng() % live.size();
            Block& b = live[i];
            if (!Check(b.p, b.size, b.id))
                return ::testing::AssertionFailure() << "block " << b.id << " changed before realloc";
            size_t size = randomSize();
            uint8_t* p = static_cast<uint8_t*>(heap->Reallocate(b.p, size));
            if (p == nullptr)
                return ::testing::AssertionFailure() << "reallocation to " << size << " failed";
            size_t kept = size < b.size ? size : b.size;
            if (!Check(p, kept, b.id, b.size))
                return ::testing::AssertionFailure() << "realloc lost the contents of block " << b.id;
            if (Payload(heap, p) < size || map.FindAllocator(p) != heap)
                return ::testing::AssertionFailure() << "reallocated block wrong";
            uint32_t id = nextId++;
            Fill(p, size, id);
            b = {p, size, id};
        } else {
            size_t i = rng() % live.size();
            Block b = live[i];
            live[i] = live.back();
            live.pop_back();
            if (!Check(b.p, b.size, b.id))
                return ::testing::AssertionFailure() << "block " << b.id << " changed before free";
            if (giveAway && (rng() & 3) == 0)
                giveAway(b);
            else
                heap->Free(b.p);
        }
    }
    return ::testing::AssertionSuccess();
}

class HeapKindTest : public HeapTest, public ::testing::WithParamInterface<HeapKind> {
protected:
    ScriptedPageSource m_scattered; // ranges never adjacent
};

TEST_P(HeapKindTest, RandomChurnMatchesModelAndGivesEverythingBack) {
    Allocator* heap = GetParam().make(m_storage, System());
    ASSERT_NE(heap->MapIndex(), Allocator::kNoIndex);
    std::vector<Block> live;
    ASSERT_TRUE(Churn(heap, Map(), 7, 20000, live));
    for (const Block& b : live) {
        ASSERT_TRUE(Check(b.p, b.size, b.id));
        heap->Free(b.p);
    }
    live.clear();
    // A second round on the emptied heap reuses what it kept.
    ASSERT_TRUE(Churn(heap, Map(), 8, 5000, live));
    heap->Destroy(0);
    EXPECT_EQ(SystemBytesAdded(), 0u);
}

TEST_P(HeapKindTest, ChurnOnScatteredRangesWithEagerRelease) {
    Allocator* heap = GetParam().make(m_storage, &m_scattered);
    heap->SetTrimOnFree(true);
    if (auto* v272 = dynamic_cast<DLHeap272*>(heap))
        v272->Options(DLHeap272::kTrimThreshold, 0x10000);
    std::vector<Block> live;
    for (uint32_t seed = 20; seed < 26; ++seed) {
        ASSERT_TRUE(Churn(heap, Map(), seed, 4000, live)) << seed;
        // Emptying the heap now and then lets whole segments and regions go back.
        if (seed % 2 == 0) {
            for (const Block& b : live)
                heap->Free(b.p);
            live.clear();
        }
    }
    for (const Block& b : live)
        heap->Free(b.p);
    heap->Trim();
    heap->Destroy(0);
    EXPECT_EQ(m_scattered.Ranges(), 0u);
    EXPECT_EQ(SystemBytesAdded(), 0u);
}

// The arena source answers queries with gaps that the map fills in, and its
// granularity is its page size: the heaps must work with both.
TEST_P(HeapKindTest, ChurnOnTheArenaPageSourceGivesEveryPageBack) {
    const size_t arenaSize = size_t(256) << 20;
    void* memory = mmap(nullptr, arenaSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    {
        Kestle::ArenaPageSource arena;
        ASSERT_TRUE(arena.Initialise(memory, arenaSize, 4096));
        Allocator* heap = GetParam().make(m_storage, &arena);
        heap->SetTrimOnFree(true);
        std::vector<Block> live;
        for (uint32_t seed = 40; seed < 44; ++seed) {
            ASSERT_TRUE(Churn(heap, Map(), seed, 3000, live)) << seed;
            if (seed % 2 == 1) {
                for (const Block& b : live)
                    heap->Free(b.p);
                live.clear();
                heap->Trim();
            }
        }
        heap->Destroy(0);
        size_t used = 0;
        for (size_t page = arena.FirstUsablePage(); page < arena.PageCount(); ++page)
            used += arena.StateOf(page) != 0;
        EXPECT_EQ(used, 0u);
        EXPECT_EQ(SystemBytesAdded(), 0u);
    }
    munmap(memory, arenaSize);
}

TEST_P(HeapKindTest, ThreadsChurnAndFreeEachOthersBlocks) {
    Allocator* heap = GetParam().make(m_storage, System());
    for (int threads : {2, 4}) {
        SCOPED_TRACE(threads);
        std::mutex exchangeLock;
        std::vector<Block> exchange; // blocks handed to other threads to free
        std::atomic<bool> failed{false};
        std::string firstFailure;
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back([&, t] {
                std::vector<Block> live;
                auto fail = [&](const ::testing::Message& m) {
                    std::lock_guard<std::mutex> hold(exchangeLock);
                    if (!failed)
                        firstFailure = m.GetString();
                    failed = true;
                };
                auto giveAway = [&](Block b) {
                    std::lock_guard<std::mutex> hold(exchangeLock);
                    exchange.push_back(b);
                };
                for (int round = 0; round < 6 && !failed; ++round) {
                    ::testing::AssertionResult r =
                        Churn(heap, Map(), uint32_t(100 + t * 10 + round), 1500, live, giveAway);
                    if (!r)
                        fail(::testing::Message() << r.message());
                    std::vector<Block> taken;
                    {
                        std::lock_guard<std::mutex> hold(exchangeLock);
                        taken.swap(exchange);
                    }
                    for (const Block& b : taken) {
                        if (!Check(b.p, b.size, b.id) || Map().FindAllocator(b.p) != heap)
                            fail(::testing::Message() << "handed-over block " << b.id << " changed");
                        heap->Free(b.p);
                    }
                }
                for (const Block& b : live) {
                    if (!Check(b.p, b.size, b.id))
                        fail(::testing::Message() << "block " << b.id << " changed");
                    heap->Free(b.p);
                }
            });
        }
        for (std::thread& th : pool)
            th.join();
        for (const Block& b : exchange)
            heap->Free(b.p);
        EXPECT_FALSE(failed) << firstFailure;
    }
    heap->Destroy(0);
    EXPECT_EQ(SystemBytesAdded(), 0u);
}

TEST_P(HeapKindTest, PayloadCoversEveryRequestAndAlignment) {
    Allocator* heap = GetParam().make(m_storage, System());
    struct Case {
        size_t size;
        size_t alignment;
    };
    const Case cases[] = {{0, 16},      {1, 16},    {23, 16},       {24, 16},      {25, 16},  {232, 16},
                          {233, 16},    {255, 16},  {256, 16},      {4000, 16},    {65536, 16}, {262144, 16},
                          {300 << 10, 16}, {1, 32},  {100, 64},      {5000, 128},   {70000, 4096}, {400000, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << " / " << c.alignment);
        void* p = heap->AllocateAligned(c.size, c.alignment);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u);
        EXPECT_GE(Payload(heap, p), c.size);
        if (c.size != 0)
            std::memset(p, 0xAB, c.size);
        heap->Free(p);
    }
    EXPECT_EQ(heap->GetBlockSize(nullptr, nullptr, nullptr), 0u);
    EXPECT_STREQ(heap->GetName(), "Kestle DL Malloc");
    EXPECT_EQ(heap->GetAlignment(), 16u);
    heap->Destroy(0);
}

TEST_P(HeapKindTest, ReallocateKeepsContentsAndHandlesNullAndShrink) {
    Allocator* heap = GetParam().make(m_storage, System());
    uint8_t* p = static_cast<uint8_t*>(heap->Reallocate(nullptr, 100));
    ASSERT_NE(p, nullptr);
    Fill(p, 100, 1);
    uint8_t* q = static_cast<uint8_t*>(heap->Reallocate(p, 40));
    EXPECT_EQ(q, p); // shrinking stays in place
    EXPECT_TRUE(Check(q, 40, 1));
    uint8_t* guard = static_cast<uint8_t*>(heap->Allocate(64)); // keeps q from growing into the top
    uint8_t* r = static_cast<uint8_t*>(heap->Reallocate(q, 5000));
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(Check(r, 40, 1));
    uint8_t* s = static_cast<uint8_t*>(heap->ReallocateAligned(r, 7000, 256));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s) % 256, 0u);
    EXPECT_TRUE(Check(s, 40, 1));
    heap->Free(s);
    heap->Free(guard);
    heap->Destroy(0);
}

#if defined(KV_ASAN)
TEST_P(HeapKindTest, FreedMemoryIsPoisoned) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Allocator* heap = GetParam().make(m_storage, System());
    volatile char* keep = static_cast<char*>(heap->Allocate(64));
    volatile char* p = static_cast<char*>(heap->Allocate(200));
    heap->Free(const_cast<char*>(p));
    EXPECT_DEATH(p[100] = 1, "use-after-poison");
    EXPECT_DEATH(heap->Free(const_cast<char*>(p)), "is not in use");
    EXPECT_DEATH(heap->Reallocate(const_cast<char*>(p), 300), "is not in use");
    // One byte past the usable end of a live block is the next chunk's header.
    volatile char* live = static_cast<char*>(heap->Allocate(100));
    volatile char* after = static_cast<char*>(heap->Allocate(100));
    size_t usable = Payload(heap, const_cast<char*>(live));
    live[usable - 1] = 1;
    EXPECT_DEATH(live[usable] = 1, "use-after-poison");
    heap->Free(const_cast<char*>(after));
    heap->Free(const_cast<char*>(live));
    keep[0] = 1;
    heap->Free(const_cast<char*>(keep));
    heap->Destroy(0);
}
#endif

INSTANTIATE_TEST_SUITE_P(Versions, HeapKindTest, ::testing::ValuesIn(kHeapKinds),
                         [](const ::testing::TestParamInfo<HeapKind>& info) {
                             std::string n = info.param.name;
                             return "v" + n.substr(0, 1) + n.substr(2);
                         });

// ---------------------------------------------------------------------------
// 2.8.3: segments and direct mappings with placement chosen by the test.

class Heap283Test : public HeapTest {
protected:
    ScriptedPageSource m_source;
};

TEST_F(Heap283Test, LargeAllocationIsMappedDirectlyAndReleasedOnFree) {
    DLHeap283* heap = static_cast<DLHeap283*>(MakeHeap<DLHeap283>(m_storage, &m_source));
    void* small = heap->Allocate(100);
    size_t before = heap->SystemBytes();
    size_t rangesBefore = m_source.Ranges();
    void* big = heap->Allocate(300 << 10);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(m_source.Ranges(), rangesBefore + 1);
    EXPECT_GE(heap->SystemBytes(), before + (300 << 10));
    size_t header = 0;
    size_t smallHeader = 0;
    heap->GetBlockSize(big, &header, nullptr);
    heap->GetBlockSize(small, &smallHeader, nullptr);
    EXPECT_EQ(header, 2 * smallHeader); // a mapped chunk carries a second header word
    heap->Free(big);
    EXPECT_EQ(heap->SystemBytes(), before);
    EXPECT_EQ(m_source.Ranges(), rangesBefore);
    heap->Free(small);
    heap->Destroy(0);
    EXPECT_EQ(m_source.Ranges(), 0u);
    EXPECT_EQ(SystemBytesAdded(), 0u);
}

// Fills the first segment and spills into a second one.
std::vector<void*> FillPast64K(Allocator* heap, size_t block) {
    std::vector<void*> blocks;
    for (size_t total = 0; total < 0x10000 + 4 * block; total += block)
        blocks.push_back(heap->Allocate(block));
    return blocks;
}

TEST_F(Heap283Test, SecondSegmentIsCreatedAndReleasedWhenEmptied) {
    DLHeap283* heap = static_cast<DLHeap283*>(MakeHeap<DLHeap283>(m_storage, &m_source));
    std::vector<void*> blocks = FillPast64K(heap, 1000);
    ASSERT_EQ(heap->SegmentCount(), 2u);
    size_t footprint = heap->Footprint();
    // The blocks of the older segment lie in the first reservation.
    char* firstBase = static_cast<char*>(blocks.front());
    std::vector<void*> older;
    std::vector<void*> newer;
    for (void* b : blocks)
        (static_cast<char*>(b) - firstBase < 0x10000 && b >= blocks.front() ? older : newer).push_back(b);
    for (void* b : older)
        heap->Free(b);
    EXPECT_EQ(heap->SegmentCount(), 1u);
    EXPECT_EQ(heap->Footprint(), footprint - 0x10000);
    // The segment that holds the top is kept even when all of it is free.
    for (void* b : newer)
        heap->Free(b);
    EXPECT_EQ(heap->SegmentCount(), 1u);
    heap->Destroy(0);
    EXPECT_EQ(m_source.Ranges(), 0u);
    EXPECT_EQ(SystemBytesAdded(), 0u);
}

TEST_F(Heap283Test, TrimOnFreeOffKeepsSegmentsUntilTrimOrReleaseUnused) {
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "Trim" : "ReleaseUnused");
        DLHeap283* heap = static_cast<DLHeap283*>(MakeHeap<DLHeap283>(m_storage, &m_source));
        heap->SetTrimOnFree(false);
        std::vector<void*> blocks = FillPast64K(heap, 1000);
        ASSERT_EQ(heap->SegmentCount(), 2u);
        for (void* b : blocks)
            heap->Free(b);
        EXPECT_EQ(heap->SegmentCount(), 2u);
        if (way == 0)
            heap->Trim();
        else
            heap->ReleaseUnused(0);
        EXPECT_EQ(heap->SegmentCount(), 1u);
        heap->Destroy(0);
    }
}

TEST_F(Heap283Test, AdjacentRangesExtendOrPrependTheirSegment) {
    for (bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "below" : "above");
        m_source.gap = 0;
        m_source.descending = descending;
        DLHeap283* heap = static_cast<DLHeap283*>(MakeHeap<DLHeap283>(m_storage, &m_source));
        std::vector<Block> live;
        std::vector<void*> blocks = FillPast64K(heap, 1000);
        EXPECT_EQ(heap->SegmentCount(), 1u);
        EXPECT_EQ(heap->Footprint(), 0x20000u);
        for (size_t i = 0; i < blocks.size(); ++i)
            Fill(static_cast<uint8_t*>(blocks[i]), 1000, uint32_t(i));
        for (size_t i = 0; i < blocks.size(); ++i)
            EXPECT_TRUE(Check(static_cast<uint8_t*>(blocks[i]), 1000, uint32_t(i)));
        for (void* b : blocks)
            heap->Free(b);
        heap->Destroy(0);
        EXPECT_EQ(m_source.Ranges(), 0u);
    }
}

TEST_F(Heap283Test, TopBeyondTheTrimThresholdGivesBackWholeTailRanges) {
    m_source.gap = 0; // every range extends the top's segment
    DLHeap283* heap = new (m_storage) DLHeap283(&m_source);
    std::vector<void*> blocks;
    for (int i = 0; i < 40; ++i)
        blocks.push_back(heap->Allocate(100000)); // 4 MB, below the mapping threshold
    ASSERT_EQ(heap->SegmentCount(), 1u);
    size_t full = heap->Footprint();
    size_t ranges = m_source.Ranges();
    EXPECT_GE(full, size_t(4000000));
    for (size_t i = blocks.size(); i-- > 1;)
        heap->Free(blocks[i]); // the top grows past 2 MB and is trimmed
    EXPECT_LT(heap->Footprint() + 0x100000, full); // past 2 MB of top, the tail went back
    EXPECT_LT(m_source.Ranges(), ranges);
    heap->Trim(); // the rest of the top, down to the range that holds the first block
    EXPECT_LE(heap->Footprint(), size_t(0x40000));
    // The trimmed top still serves, growing again.
    for (size_t i = 1; i < blocks.size(); ++i) {
        blocks[i] = heap->Allocate(100000);
        Fill(static_cast<uint8_t*>(blocks[i]), 100000, uint32_t(i));
    }
    for (size_t i = 1; i < blocks.size(); ++i)
        EXPECT_TRUE(Check(static_cast<uint8_t*>(blocks[i]), 100000, uint32_t(i)));
    for (void* b : blocks)
        heap->Free(b);
    heap->Destroy(0);
    EXPECT_EQ(m_source.Ranges(), 0u);
    EXPECT_EQ(SystemBytesAdded(), 0u);
}

TEST_F(Heap283Test, RefusedSystemMemoryGivesNull) {
    DLHeap283* heap = static_cast<DLHeap283*>(MakeHeap<DLHeap283>(m_storage, &m_source));
    void* a = heap->Allocate(100);
    ASSERT_NE(a, nullptr);
    m_source.refuseAfter = m_source.reservations;
    EXPECT_EQ(heap->Allocate(1 << 20), nullptr);
    EXPECT_EQ(heap->Allocate(0x20000), nullptr);
    void* b = heap->Allocate(100); // the existing segment still serves
    EXPECT_NE(b, nullptr);
    heap->Free(a);
    heap->Free(b);
    heap->Destroy(0);
}

TEST_F(Heap283Test, FreedChunkReportsNoBlockSize) {
    DLHeap283* heap = static_cast<DLHeap283*>(MakeHeap<DLHeap283>(m_storage, &m_source));
    void* a = heap->Allocate(100);
    void* b = heap->Allocate(100);
    void* c = heap->Allocate(100);
    EXPECT_GE(heap->GetBlockSize(b, nullptr, nullptr), 100u);
    heap->Free(b);
    EXPECT_EQ(heap->GetBlockSize(b, nullptr, nullptr), 0u);
    heap->Free(a);
    heap->Free(c);
    EXPECT_STREQ(heap->GetVersion(), "2.83");
    EXPECT_EQ(heap->Extension(5), 0u);
    heap->Destroy(0);
}

// ---------------------------------------------------------------------------
// 2.7.2: the break emulation, its fallbacks and the published extras.

class Heap272Test : public HeapTest {
protected:
    DLHeap272* Make() { return static_cast<DLHeap272*>(MakeHeap<DLHeap272>(m_storage, &m_source)); }
    void Finish(DLHeap272* heap) {
        heap->Destroy(0);
        EXPECT_EQ(m_source.Ranges(), 0u);
        EXPECT_EQ(SystemBytesAdded(), 0u);
    }
    ScriptedPageSource m_source;
};

TEST_F(Heap272Test, BreakGrowsInPlaceWhenTheNextRangeIsFree) {
    DLHeap272* heap = Make();
    std::vector<void*> blocks = FillPast64K(heap, 1000);
    EXPECT_EQ(heap->RegionCount(), 1u);
    EXPECT_GT(heap->Info().arena, 0x10000u);
    for (size_t i = 0; i < blocks.size(); ++i)
        Fill(static_cast<uint8_t*>(blocks[i]), 1000, uint32_t(i));
    for (size_t i = 0; i < blocks.size(); ++i)
        EXPECT_TRUE(Check(static_cast<uint8_t*>(blocks[i]), 1000, uint32_t(i)));
    for (void* b : blocks)
        heap->Free(b);
    Finish(heap);
}

TEST_F(Heap272Test, BreakMovesToANewRegionWhenItsNeighbourIsTaken) {
    DLHeap272* heap = Make();
    void* first = heap->Allocate(100);
    // Someone else holds the range right after the heap's first region.
    char* regionEnd = static_cast<char*>(first) - 16 + 0x10000;
    m_source.Block(regionEnd, 0x10000);
    std::vector<void*> blocks = FillPast64K(heap, 1000);
    EXPECT_EQ(heap->RegionCount(), 2u);
    for (size_t i = 0; i < blocks.size(); ++i)
        Fill(static_cast<uint8_t*>(blocks[i]), 1000, uint32_t(i));
    for (size_t i = 0; i < blocks.size(); ++i)
        EXPECT_TRUE(Check(static_cast<uint8_t*>(blocks[i]), 1000, uint32_t(i)));
    for (void* b : blocks)
        heap->Free(b);
    heap->Free(first);
    m_source.Free(regionEnd, 0, 2);
    Finish(heap);
}

// Moving the break to a new region frees the old top; that free must not trim the
// new top before the request is carved from it.
TEST_F(Heap272Test, RequestThatMovesTheBreakIsServedWithALowTrimThreshold) {
    DLHeap272* heap = Make();
    char* first = static_cast<char*>(heap->Allocate(200000));
    ASSERT_NE(first, nullptr);
    char* regionEnd = first - 16 + 0x40000;
    m_source.Block(regionEnd, 0x100000);
    heap->Free(first); // a large top that does not fit the next request
    ASSERT_EQ(heap->Options(DLHeap272::kTrimThreshold, 0x10000), 1);
    void* big = heap->Allocate(250000);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(heap->RegionCount(), 2u);
    heap->Free(big);
    m_source.Free(regionEnd, 0, 2);
    Finish(heap);
}

TEST_F(Heap272Test, FreeingPastTheTrimThresholdGivesPagesBack) {
    DLHeap272* heap = Make();
    void* keep = heap->Allocate(100);
    std::vector<void*> blocks;
    for (int i = 0; i < 400; ++i)
        blocks.push_back(heap->Allocate(2000)); // 800 KB through the break
    size_t committedFull = m_source.committed;
    size_t arenaFull = heap->Info().arena;
    for (void* b : blocks)
        heap->Free(b);
    EXPECT_LT(heap->Info().arena, arenaFull / 2);
    EXPECT_LT(m_source.committed, committedFull / 2);
    // The break grows again over the decommitted pages.
    blocks.clear();
    for (int i = 0; i < 400; ++i)
        blocks.push_back(heap->Allocate(2000));
    for (size_t i = 0; i < blocks.size(); ++i)
        Fill(static_cast<uint8_t*>(blocks[i]), 2000, uint32_t(i));
    for (size_t i = 0; i < blocks.size(); ++i)
        EXPECT_TRUE(Check(static_cast<uint8_t*>(blocks[i]), 2000, uint32_t(i)));
    for (void* b : blocks)
        heap->Free(b);
    heap->Free(keep);
    Finish(heap);
}

TEST_F(Heap272Test, WithoutTopDownEveryGrowthIsAFreshRange) {
    m_source.topDown = false;
    DLHeap272* heap = Make();
    std::vector<void*> blocks = FillPast64K(heap, 1000);
    EXPECT_EQ(heap->RegionCount(), 2u);
    for (void* b : blocks)
        heap->Free(b);
    Finish(heap);
}

TEST_F(Heap272Test, RefusedBreakFallsBackToAOneMegabyteMapping) {
    m_source.refuseTopDown = true; // the break and direct mappings are refused
    DLHeap272* heap = Make();
    void* a = heap->Allocate(100);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(heap->RegionCount(), 0u);
    EXPECT_GE(heap->SystemBytes(), size_t(0x100000));
    void* big = heap->Allocate(300 << 10); // no direct mapping either: served from the fallback top
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(heap->Info().hblks, 0u);
    heap->Free(big);
    heap->Free(a);
    Finish(heap);
}

TEST_F(Heap272Test, LargeChunksAreMappedUnlessTheThresholdMoves) {
    DLHeap272* heap = Make();
    void* big = heap->Allocate(300 << 10);
    EXPECT_EQ(heap->Info().hblks, 1u);
    EXPECT_GE(heap->UsableSize(big), size_t(300 << 10));
    heap->Free(big);
    EXPECT_EQ(heap->Info().hblks, 0u);
    EXPECT_EQ(heap->Info().hblkhd, 0u);
    EXPECT_EQ(heap->Options(DLHeap272::kMmapThreshold, 1 << 20), 1);
    big = heap->Allocate(300 << 10);
    EXPECT_EQ(heap->Info().hblks, 0u);
    heap->Free(big);
    Finish(heap);
}

TEST_F(Heap272Test, OptionsTakeOnlyValidSettings) {
    DLHeap272* heap = Make();
    struct Case {
        int parameter;
        int value;
        int result;
    };
    const Case cases[] = {{DLHeap272::kMaxFast, 80, 1},        {DLHeap272::kMaxFast, 81, 0},
                          {DLHeap272::kMaxFast, 0, 1},         {DLHeap272::kTrimThreshold, 1 << 20, 1},
                          {DLHeap272::kTopPad, 4096, 1},       {DLHeap272::kMmapMax, 0, 1},
                          {42, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.parameter << " = " << c.value);
        EXPECT_EQ(heap->Options(c.parameter, c.value), c.result);
    }
    // No mappings allowed: a large block comes from the break.
    void* big = heap->Allocate(300 << 10);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(heap->Info().hblks, 0u);
    heap->Free(big);
    Finish(heap);
}

TEST_F(Heap272Test, PublishedExtrasClearAlignAndCarve) {
    DLHeap272* heap = Make();
    uint8_t* dirty = static_cast<uint8_t*>(heap->Allocate(4000));
    std::memset(dirty, 0xEE, 4000);
    heap->Free(dirty);
    uint8_t* c = static_cast<uint8_t*>(heap->Calloc(100, 40));
    ASSERT_NE(c, nullptr);
    for (size_t i = 0; i < 4000; ++i)
        ASSERT_EQ(c[i], 0) << i;
    EXPECT_EQ(heap->Calloc(size_t(1) << 40, size_t(1) << 40), nullptr); // overflow
    void* v = heap->Valloc(100);
    void* pv = heap->Pvalloc(5000);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v) % 4096, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pv) % 4096, 0u);
    EXPECT_GE(heap->UsableSize(pv), 8192u);

    const size_t sizes[] = {24, 100, 3000, 7};
    void** pieces = heap->IndependentComalloc(4, sizes, nullptr);
    ASSERT_NE(pieces, nullptr);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_GE(heap->UsableSize(pieces[i]), sizes[i]);
        Fill(static_cast<uint8_t*>(pieces[i]), sizes[i], uint32_t(i));
    }
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(Check(static_cast<uint8_t*>(pieces[i]), sizes[i], uint32_t(i)));
    void* cleared[5];
    ASSERT_EQ(heap->IndependentCalloc(5, 64, cleared), cleared);
    for (void* p : cleared) {
        for (size_t i = 0; i < 64; ++i)
            ASSERT_EQ(static_cast<uint8_t*>(p)[i], 0);
    }
    for (size_t i = 0; i < 4; ++i)
        heap->Free(pieces[i]);
    heap->Free(pieces);
    for (void* p : cleared)
        heap->Free(p);
    heap->Free(c);
    heap->Free(v);
    heap->Free(pv);
    EXPECT_FALSE(heap->TrimTo(1 << 30));
    Finish(heap);
}

TEST_F(Heap272Test, StatisticsReportPrintsItsLinesInOrder) {
    DLHeap272* heap = Make();
    void* a = heap->Allocate(1000);
    void* big = heap->Allocate(300 << 10);
    ::testing::internal::CaptureStderr();
    heap->PrintStatistics();
    std::string out = ::testing::internal::GetCapturedStderr();
    const char* labels[] = {"free bytes       = ", "reserved bytes   = ", "committed bytes  = ",
                            "max system bytes = ", "system bytes     = ", "in use bytes     = ",
                            "kernel ms        = ", "user ms          = "};
    size_t at = 0;
    for (const char* label : labels) {
        SCOPED_TRACE(label);
        ASSERT_EQ(out.compare(at, std::strlen(label), label), 0) << out;
        at = out.find('\n', at);
        ASSERT_NE(at, std::string::npos);
        ++at;
    }
    EXPECT_EQ(at, out.size());
    // "system bytes" counts the break and the mapping.
    size_t system = std::strtoul(out.c_str() + out.find("system bytes     = ") + 19, nullptr, 10);
    EXPECT_GE(system, size_t(300 << 10) + 1000);
    heap->Free(big);
    heap->Free(a);
    Finish(heap);
}

} // namespace
