#include "kestle/memory/allocatormap.h"
#include "kestle/memory/memalloc.h"
#include "kestle/memory/systempagesource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

struct SoakBlock {
    unsigned char* p;
    size_t size;
    unsigned char tag;
};

void Stamp(const SoakBlock& b) { std::memset(b.p, b.tag, b.size); }

bool Intact(const SoakBlock& b) {
    for (size_t i = 0; i < b.size; ++i)
        if (b.p[i] != b.tag)
            return false;
    return true;
}

// Eight threads allocate, resize and free random sizes through every engine
// allocator for ten seconds; every block keeps its contents until it is freed,
// and some blocks are freed by another thread than the one that made them.
TEST(MemorySoak, EightThreadsAcrossEveryAllocatorForTenSeconds) {
    using namespace System::Memory;
    Kestle::Allocator* const preferred[] = {nullptr,    DefaultHeap, DirectHeap,    LargeBlockHeap,
                                            ObjectHeap, LoadHeap,    ReserveHeap,   PageAllocator};
    const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::mutex handoffLock;
    std::vector<SoakBlock> handoff;
    std::atomic<uint64_t> faults{0}, operations{0};
    auto worker = [&](uint32_t id) {
        std::mt19937 rng(77 + id);
        std::vector<SoakBlock> mine;
        uint64_t done = 0;
        auto release = [&](const SoakBlock& b) {
            if (!Intact(b))
                faults.fetch_add(1);
            FreeBlock(b.p);
        };
        while (std::chrono::steady_clock::now() < stop) {
            for (int burst = 0; burst < 64; ++burst, ++done) {
                const uint32_t roll = rng() % 100;
                const size_t size = roll < 55   ? 1 + rng() % 64
                                    : roll < 90 ? 65 + rng() % 4000
                                    : roll < 98 ? 4096 * (1 + rng() % 16)
                                                : 1 + rng() % 300000;
                Kestle::Allocator* from = preferred[rng() % 8];
                auto* p = static_cast<unsigned char*>(AllocateBlock(size, from));
                if (!p) {
                    faults.fetch_add(1);
                    continue;
                }
                SoakBlock b{p, size, static_cast<unsigned char>(rng())};
                Stamp(b);
                if (rng() % 8 == 0) {
                    std::lock_guard<std::mutex> hold(handoffLock);
                    handoff.push_back(b);
                } else {
                    mine.push_back(b);
                }
                if (mine.size() > 256 || (!mine.empty() && rng() % 2)) {
                    const size_t k = rng() % mine.size();
                    SoakBlock& victim = mine[k];
                    if (rng() % 4 == 0) {
                        if (!Intact(victim))
                            faults.fetch_add(1);
                        const size_t grown = 1 + rng() % 9000;
                        auto* q = static_cast<unsigned char*>(ReallocateDefault(victim.p, grown));
                        if (!q) {
                            faults.fetch_add(1);
                        } else {
                            const size_t kept = grown < victim.size ? grown : victim.size;
                            if (!Intact(SoakBlock{q, kept, victim.tag}))
                                faults.fetch_add(1);
                            victim = SoakBlock{q, grown, static_cast<unsigned char>(victim.tag + 1)};
                            Stamp(victim);
                        }
                    } else {
                        release(victim);
                        victim = mine.back();
                        mine.pop_back();
                    }
                }
                if (rng() % 8 == 0) {
                    SoakBlock other{};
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
        }
        for (const SoakBlock& b : mine)
            release(b);
        operations.fetch_add(done);
    };
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 8; ++t)
        threads.emplace_back(worker, t);
    for (auto& t : threads)
        t.join();
    for (const SoakBlock& b : handoff) {
        if (!Intact(b))
            faults.fetch_add(1);
        FreeBlock(b.p);
    }
    EXPECT_EQ(faults.load(), 0u);
    EXPECT_GT(operations.load(), 8000u);
}

class PlainAllocator : public Kestle::Allocator {
public:
    explicit PlainAllocator(Kestle::PageSource* source) : Allocator(source) {}
    void* Allocate(size_t) override { return nullptr; }
    void* AllocateAligned(size_t, size_t) override { return nullptr; }
    void* Reallocate(void*, size_t) override { return nullptr; }
    void* ReallocateAligned(void*, size_t, size_t) override { return nullptr; }
    void Free(void*) override {}
    size_t GetMaxBlockSize() const override { return 0; }
    size_t GetBlockSize(const void*, size_t*, size_t*) const override { return 0; }
    size_t GetAlignment() const override { return 16; }
    const char* GetName() const override { return "plain"; }
};

// Through the system page source: a reservation the system cannot satisfy gives
// null and the map's refusal notice; one it can is marked, owned and given back.
TEST(MemorySoak, SystemReservationsThroughTheMap) {
    static int refused = 0;
    refused = 0;
    Kestle::SystemPageSource source;
    Kestle::AllocatorMap map(&source);
    ASSERT_TRUE(map.IsValid());
    PlainAllocator a(&source);
    ASSERT_TRUE(map.Register(&a));
    auto note = [](uint32_t, uintptr_t, uintptr_t) -> uint32_t {
        ++refused;
        return 0;
    };
    ASSERT_TRUE(map.GetListeners().AddFunction(Kestle::AllocatorMap::kNotifyRefused, note));
    const size_t huge = size_t(1) << 46; // more than the whole application range
    EXPECT_EQ(map.AllocatePages(nullptr, huge, Kestle::PageSource::kReserve, &a, &source), nullptr);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(a.SystemBytes(), 0u);

    auto* p = static_cast<unsigned char*>(
        map.AllocatePages(nullptr, 3 * 4096, Kestle::PageSource::kReserve | Kestle::PageSource::kCommit, &a, &source));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(map.FindAllocator(p + 2 * 4096), &a);
    EXPECT_EQ(a.SystemBytes(), 3u * 4096);
    EXPECT_EQ(p[3 * 4096 - 1], 0);
    std::memset(p, 0x5A, 3 * 4096);
    EXPECT_TRUE(map.FreePages(p, 0, Kestle::PageSource::kRelease, &a, &source));
    EXPECT_EQ(a.SystemBytes(), 0u);
    EXPECT_NE(map.FindAllocator(p), &a);
    Kestle::PageQueryRecord rec{};
    ASSERT_TRUE(source.Query(p, &rec));
    EXPECT_EQ(rec.state, Kestle::PageSource::kStateFree);
    // The same shape again reads as fresh pages, whether or not it lands on the same addresses.
    auto* q = static_cast<unsigned char*>(
        map.AllocatePages(nullptr, 3 * 4096, Kestle::PageSource::kReserve | Kestle::PageSource::kCommit, &a, &source));
    ASSERT_NE(q, nullptr);
    for (size_t i = 0; i < 3 * 4096; i += 511)
        ASSERT_EQ(q[i], 0) << i;
    EXPECT_TRUE(map.FreePages(q, 0, Kestle::PageSource::kRelease, &a, &source));
    EXPECT_EQ(refused, 1);
    map.Unregister(&a);
}

} // namespace
