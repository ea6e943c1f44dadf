#include "kestle/memory/tcheap.h"

#include "kestle/memory/allocatormap.h"
#include "kestle/memory/memdefaultallocator.h"
#include "kestle/memory/mempagemarker.h"
#include "kestle/memory/systempagesource.h"
#include "kestle/thread/threadcontext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <latch>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

using Kestle::TCHeap;

// A fresh heap per test; everything it took goes back when it is destroyed.
class TCHeapTest : public ::testing::Test {
protected:
    void SetUp() override {
        baseline = Kestle::GetAllocatorMap()->TotalSystemBytes();
        defaultBaseline = Kestle::GetDefaultAllocator()->SystemBytes();
        tableBaseline = Kestle::GetAllocatorMap()->PageTableCount();
        heap = new TCHeap(nullptr);
        ASSERT_NE(heap, nullptr);
        ASSERT_TRUE(heap->IsUsable());
    }
    void TearDown() override {
        delete heap;
        // Only the heap object's own home (the framework heap) and the map's page
        // tables for the address ranges the heap used may have grown.
        const size_t tables = (Kestle::GetAllocatorMap()->PageTableCount() - tableBaseline) * 4096;
        EXPECT_EQ(Kestle::GetAllocatorMap()->TotalSystemBytes() - baseline,
                  Kestle::GetDefaultAllocator()->SystemBytes() - defaultBaseline + tables);
    }
    size_t baseline = 0;
    size_t tableBaseline = 0;
    size_t defaultBaseline = 0;
    TCHeap* heap = nullptr;
};

TEST_F(TCHeapTest, SizeClassTable) {
    EXPECT_EQ(heap->ClassCount(), 144u);
    EXPECT_STREQ(heap->GetName(), "Kestle TC Malloc");
    EXPECT_STREQ(heap->GetVersion(), "0.5");
    struct Case {
        size_t request;
        size_t classSize;
    } cases[] = {{0, 16},     {1, 16},     {16, 16},     {17, 32},     {20, 32},     {100, 112},
                 {112, 112},  {113, 128},  {129, 160},   {225, 256},   {257, 320},   {449, 512},
                 {897, 1024}, {1025, 1280}, {32767, 32768}, {32768, 32768}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(heap->ClassSize(heap->SizeClass(c.request)), c.classSize);
    }
    EXPECT_EQ(heap->SizeClass(32769), 0u);
    for (uint32_t c = 1; c <= heap->ClassCount(); ++c) {
        SCOPED_TRACE(c);
        const size_t size = heap->ClassSize(c);
        EXPECT_EQ(size % 16, 0u);
        if (c > 1) {
            EXPECT_GT(size, heap->ClassSize(c - 1));
        }
        // The smallest page count whose leftover is at most an eighth of it.
        const size_t bytes = heap->ClassPages(c) * 4096;
        EXPECT_LE(bytes % size, bytes / 8);
        if (heap->ClassPages(c) > 1) {
            const size_t fewer = bytes - 4096;
            EXPECT_GT(fewer % size, fewer / 8);
        }
    }
}

TEST_F(TCHeapTest, ServesByClassSpanAndAlignment) {
    void* twenty = heap->Allocate(20);
    ASSERT_NE(twenty, nullptr);
    EXPECT_EQ(heap->GetBlockSize(twenty, nullptr, nullptr), 32u);
    EXPECT_EQ(Kestle::FindAllocator(twenty), heap);

    void* big = heap->Allocate(32769);
    ASSERT_NE(big, nullptr);
    TCHeap::SpanInfo info{};
    ASSERT_TRUE(heap->QuerySpan(big, &info));
    EXPECT_EQ(info.pages, 9u);
    EXPECT_EQ(info.sizeClass, 0u);
    EXPECT_EQ(heap->GetBlockSize(big, nullptr, nullptr), 9u * 4096);
    std::memset(big, 0x5A, 32769);

    void* aligned = heap->AllocateAligned(48, 32);
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(heap->GetBlockSize(aligned, nullptr, nullptr), 64u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 32, 0u);

    struct Aligned {
        size_t size, alignment;
    } alignedCases[] = {{100, 64}, {5000, 4096}, {1000, 16384}, {70000, 65536}, {0, 8}};
    for (const Aligned& c : alignedCases) {
        SCOPED_TRACE(c.alignment);
        void* p = heap->AllocateAligned(c.size, c.alignment);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u);
        EXPECT_GE(heap->GetBlockSize(p, nullptr, nullptr), c.size);
        std::memset(p, 1, c.size);
        heap->Free(p);
    }
    EXPECT_EQ(heap->AllocateAligned(size_t(1) << 33, 16), nullptr);

    void* hundred = heap->Allocate(100);
    ASSERT_NE(hundred, nullptr);
    std::memset(hundred, 7, 100);
    EXPECT_EQ(heap->Reallocate(hundred, 110), hundred);
    void* moved = heap->Reallocate(hundred, 500);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(moved)[99], 7);
    EXPECT_EQ(heap->Reallocate(moved, 0), nullptr);
    void* fresh = heap->Reallocate(nullptr, 40);
    EXPECT_EQ(heap->GetBlockSize(fresh, nullptr, nullptr), 48u);

    heap->Free(fresh);
    heap->Free(nullptr);
    heap->Free(twenty);
    heap->Free(big);
    heap->Free(aligned);
    int onStack = 0;
    heap->Free(&onStack); // not the heap's: ignored
    EXPECT_EQ(heap->GetBlockSize(&onStack, nullptr, nullptr), 0u);
}

TEST_F(TCHeapTest, TheTwoHundredFiftySeventhFreeReturnsThirtyTwoToTheCentralList) {
    const uint32_t c = heap->SizeClass(64);
    std::vector<void*> blocks;
    for (int i = 0; i < 288; ++i) // nine whole batches: nothing left over in the cache
        blocks.push_back(heap->Allocate(64));
    EXPECT_EQ(heap->CachedObjects(c), 0u);
    for (int i = 0; i < 256; ++i)
        heap->Free(blocks[i]);
    EXPECT_EQ(heap->CachedObjects(c), 256u);
    const uint32_t central = heap->CentralFreeObjects(c);
    heap->Free(blocks[256]);
    EXPECT_EQ(heap->CachedObjects(c), 225u);
    EXPECT_EQ(heap->CentralFreeObjects(c), central + 32);
    for (size_t i = 257; i < blocks.size(); ++i)
        heap->Free(blocks[i]);
}

TEST_F(TCHeapTest, SpansSplitAndMergeWithPageCounts) {
    void* a = heap->Allocate(20 * 4096);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(heap->SystemTotal(), 256u * 4096);
    EXPECT_EQ(heap->FreePages(), 236u);
    void* b = heap->Allocate(30 * 4096);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(static_cast<char*>(b), static_cast<char*>(a) + 20 * 4096);
    EXPECT_EQ(heap->FreePages(), 206u);

    heap->Free(a);
    TCHeap::SpanInfo info{};
    ASSERT_TRUE(heap->QuerySpan(a, &info));
    EXPECT_TRUE(info.free);
    EXPECT_EQ(info.pages, 20u);
    EXPECT_EQ(heap->FreePages(), 226u);
    heap->Free(a); // a second free of a free span changes nothing
    EXPECT_EQ(heap->FreePages(), 226u);

    heap->Free(b);
    ASSERT_TRUE(heap->QuerySpan(a, &info));
    EXPECT_TRUE(info.free);
    EXPECT_EQ(info.pages, 256u);
    EXPECT_EQ(info.start, reinterpret_cast<uintptr_t>(a));
    EXPECT_EQ(heap->FreePages(), 256u);

    // The last object of a small-object span takes the span back to the page heap.
    void* small = heap->Allocate(16);
    ASSERT_TRUE(heap->QuerySpan(small, &info));
    EXPECT_FALSE(info.free);
    EXPECT_EQ(info.pages, 1u);
    EXPECT_EQ(info.handedOut, 32u);
    EXPECT_EQ(heap->FreePages(), 255u);
    heap->Free(small);
    heap->ReleaseThreadCache();
    EXPECT_EQ(heap->FreePages(), 256u);
    ASSERT_TRUE(heap->QuerySpan(small, &info));
    EXPECT_TRUE(info.free);
    EXPECT_EQ(info.pages, 256u);
}

TEST_F(TCHeapTest, ThreadCachesAreGivenUpWhenTheirThreadDetaches) {
    Kestle::ThreadContextRegistry* registry = Kestle::GetThreadContextRegistry();
    ASSERT_NE(registry, nullptr);
    constexpr int kThreads = 9;
    std::latch allocated(kThreads + 1);
    std::latch checked(1);
    std::vector<void*> blocks(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            blocks[t] = heap->Allocate(200);
            allocated.arrive_and_wait();
            checked.wait();
            registry->Unregister(Kestle::GetCurrentThreadId());
        });
    }
    allocated.arrive_and_wait();
    EXPECT_EQ(heap->ThreadCacheCount(), uint32_t(kThreads));
    EXPECT_EQ(heap->PerThreadBudget(), TCHeap::kOverallCacheBudget / kThreads);
    const uint32_t c = heap->SizeClass(200);
    checked.count_down();
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(heap->ThreadCacheCount(), 0u);
    EXPECT_EQ(heap->PerThreadBudget(), TCHeap::kMaxThreadBudget);
    // Each thread's cached objects went back to the central list; the blocks, freed by a
    // thread without a cache, go there straight, and then every span is free again.
    for (void* p : blocks)
        heap->Free(p);
    EXPECT_EQ(heap->CachedObjects(c), 0u);
    EXPECT_EQ(heap->FreePages() * 4096, heap->SystemTotal());
}

TEST(TCHeapWithoutRegistry, CachesAreFoundByThreadId) {
    Kestle::ThreadContextRegistry* registry = Kestle::GetThreadContextRegistry();
    Kestle::SetThreadContextRegistry(nullptr);
    {
        TCHeap heap(nullptr);
        std::vector<void*> blocks;
        for (int i = 0; i < 100; ++i)
            blocks.push_back(heap.Allocate(48));
        EXPECT_EQ(heap.ThreadCacheCount(), 1u);
        std::thread other([&] {
            for (void* p : blocks)
                heap.Free(p); // no cache on this thread: straight to the central list
        });
        other.join();
        EXPECT_EQ(heap.ThreadCacheCount(), 1u);
        EXPECT_GT(heap.CachedObjects(heap.SizeClass(48)), 0u);
        heap.ReleaseThreadCache();
        EXPECT_EQ(heap.ThreadCacheCount(), 0u);
        EXPECT_EQ(heap.FreePages() * 4096, heap.SystemTotal());
    }
    Kestle::SetThreadContextRegistry(registry);
}

// Many threads allocate, write a pattern, check it and free, handing a share of their
// blocks to other threads to free. Overlapping blocks or lost objects show as broken
// patterns or pages that never come back.
void Stress(TCHeap* heap, int threadCount, int rounds) {
    struct Block {
        uint32_t* words;
        size_t size;
        uint32_t tag;
    };
    std::mutex handoverLock;
    std::deque<Block> handover;
    std::atomic<int> broken{0};
    std::atomic<int> failed{0};
    auto fill = [](const Block& b) {
        for (size_t i = 0; i < b.size / 4; ++i)
            b.words[i] = b.tag + uint32_t(i);
    };
    auto check = [&](const Block& b) {
        for (size_t i = 0; i < b.size / 4; ++i)
            if (b.words[i] != b.tag + uint32_t(i)) {
                ++broken;
                return;
            }
    };
    std::latch done(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(1234 + t);
            std::vector<Block> mine;
            for (int r = 0; r < rounds; ++r) {
                const uint32_t pick = random() % 100;
                if (pick < 55 || mine.empty()) {
                    size_t size = 4 + random() % 1024;
                    if (pick < 3)
                        size = 33000 + random() % 70000;
                    else if (pick < 10)
                        size = 1024 + random() % 31000;
                    size &= ~size_t(3);
                    Block b{static_cast<uint32_t*>(heap->Allocate(size)), size, uint32_t(t << 24 | r)};
                    if (!b.words) {
                        ++failed;
                        continue;
                    }
                    fill(b);
                    mine.push_back(b);
                } else {
                    const size_t index = random() % mine.size();
                    Block b = mine[index];
                    mine[index] = mine.back();
                    mine.pop_back();
                    check(b);
                    if (pick < 80) {
                        heap->Free(b.words);
                    } else {
                        std::lock_guard<std::mutex> hold(handoverLock);
                        handover.push_back(b);
                    }
                }
                if (r % 64 == 0) {
                    std::unique_lock<std::mutex> hold(handoverLock);
                    if (!handover.empty()) {
                        Block b = handover.front();
                        handover.pop_front();
                        hold.unlock();
                        check(b);
                        heap->Free(b.words);
                    }
                }
            }
            for (const Block& b : mine) {
                check(b);
                heap->Free(b.words);
            }
            done.arrive_and_wait();
            {
                std::lock_guard<std::mutex> hold(handoverLock);
                while (!handover.empty()) {
                    Block b = handover.front();
                    handover.pop_front();
                    check(b);
                    heap->Free(b.words);
                }
            }
            heap->ReleaseThreadCache();
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(broken.load(), 0);
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(heap->ThreadCacheCount(), 0u);
    // Every object came back: every span is free again.
    EXPECT_EQ(heap->FreePages() * 4096, heap->SystemTotal());
}

TEST_F(TCHeapTest, MultiThreadStressWithCrossThreadFrees) {
    for (int threads : {1, 2, 4}) {
        SCOPED_TRACE(threads);
        Stress(heap, threads, 6000);
    }
}

} // namespace
