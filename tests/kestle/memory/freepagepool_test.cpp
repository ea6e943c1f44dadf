#include "kestle/memory/freepagepool.h"

#include "kestle/memory/fixedpool.h"
#include "kestle/memory/memalloc.h"
#include "kestle/memory/systempagesource.h"
#include "kestle/memory/testpage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using KestleTest::kPage;
uintptr_t PageOf(const void* p) { return reinterpret_cast<uintptr_t>(p) & ~(kPage - 1); }

TEST(FreePagePool, GeometryOfThePools) {
    const struct {
        size_t size, alignment, block, perPage;
    } cases[] = {
        {4, 4, 4, 1020}, {12, 4, 12, 340}, {16, 16, 16, 255}, {24, 8, 24, 170},
        {48, 16, 48, 85}, {64, 16, 64, 63}, {10, 8, 16, 255}, {128, 8, 128, 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        Kestle::FreePagePool pool(c.size, c.alignment, Kestle::GetSystemPageSource());
        EXPECT_EQ(pool.BlockSize(), c.block);
        EXPECT_EQ(pool.BlocksPerPage(), c.perPage);
        EXPECT_EQ(pool.GetAlignment(), c.alignment);
        EXPECT_EQ(pool.GetMaxBlockSize(), c.block);
        EXPECT_STREQ(pool.GetName(), "Kestle Fixed32-Size Allocator (Free-Page version)");
        EXPECT_STREQ(pool.GetVersion(), "3.10.00");
    }
}

TEST(FreePagePool, PageAccountingAndListOrder) {
    Kestle::AllocatorMap* map = Kestle::GetAllocatorMap();
    Kestle::FreePagePool pool(64, 16, Kestle::GetSystemPageSource());
    std::vector<void*> blocks;
    for (int i = 0; i < 63; ++i) {
        void* p = pool.Allocate(64);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        EXPECT_EQ(map->FindAllocator(p), &pool);
        std::memset(p, i, 64);
        blocks.push_back(p);
    }
    EXPECT_EQ(pool.PagesHeld(), 1u);
    EXPECT_EQ(PageOf(blocks.front()), PageOf(blocks.back()));
    void* full[4];
    EXPECT_EQ(pool.FullPages(full, 4), 1u);
    void* second = pool.Allocate(64);  // the 64th obtains a second page
    EXPECT_EQ(pool.PagesHeld(), 2u);
    EXPECT_NE(PageOf(second), PageOf(blocks[0]));
    EXPECT_EQ(pool.SystemBytes(), 2 * kPage);

    // A block freed into the full page moves it to the end of the partial list;
    // the next block still comes from the first partial page (the newer one).
    pool.Free(blocks[10]);
    void* partial[4];
    ASSERT_EQ(pool.PartialPages(partial, 4), 2u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(partial[0]), PageOf(second));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(partial[1]), PageOf(blocks[0]));
    EXPECT_EQ(PageOf(pool.Allocate(64)), PageOf(second));

    // Freeing every block of a page releases it at once.
    for (size_t i = 0; i < blocks.size(); ++i)
        if (i != 10)
            pool.Free(blocks[i]);
    EXPECT_EQ(pool.PagesHeld(), 1u);
    EXPECT_EQ(pool.SystemBytes(), kPage);
    EXPECT_EQ(map->FindAllocator(blocks[0]), nullptr);
}

TEST(FreePagePool, MinimumPagesAreKept) {
    Kestle::FreePagePool pool(16, 16, Kestle::GetSystemPageSource());
    pool.SetFreePageLimit(1);
    void* p = pool.Allocate(16);
    pool.Free(p);
    EXPECT_EQ(pool.PagesHeld(), 1u);
    EXPECT_EQ(pool.SystemBytes(), kPage);
    // The freed block is reused before any fresh one.
    EXPECT_EQ(pool.Allocate(16), p);
    pool.Free(p);
    pool.Extension(0);
    void* q = pool.Allocate(16);
    pool.Free(q);
    EXPECT_EQ(pool.PagesHeld(), 0u);
}

TEST(FreePagePool, ReallocateAndAlignmentRules) {
    Kestle::FreePagePool pool(32, 16, Kestle::GetSystemPageSource());
    EXPECT_EQ(pool.AllocateAligned(32, 32), nullptr);
    EXPECT_EQ(pool.ReallocateAligned(nullptr, 32, 32), nullptr);
    void* p = pool.Reallocate(nullptr, 20);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(pool.LiveCount(), 1);
    EXPECT_EQ(pool.Reallocate(p, 30), p);
    EXPECT_EQ(pool.Reallocate(p, 0), nullptr);
    EXPECT_EQ(pool.LiveCount(), 0);
    EXPECT_EQ(pool.PagesHeld(), 0u);
    pool.Free(nullptr);
}

TEST(FreePagePool, DestructionReleasesEveryPage) {
    Kestle::AllocatorMap* map = Kestle::GetAllocatorMap();
    const size_t before = map->TotalSystemBytes() - map->PageTableCount() * kPage;
    {
        Kestle::FreePagePool pool(8, 8, Kestle::GetSystemPageSource());
        for (int i = 0; i < 2000; ++i)
            ASSERT_NE(pool.Allocate(8), nullptr);
        EXPECT_EQ(pool.PagesHeld(), 4u);  // 510 per page
    }
    EXPECT_EQ(map->TotalSystemBytes() - map->PageTableCount() * kPage, before);
}

// Refuses the first request it sees, then passes through to the system.
class RefuseOnce : public Kestle::SystemPageSource {
public:
    int refusals = 1;
    int requests = 0;
    void* Allocate(void* address, size_t size, uint32_t flags) override {
        ++requests;
        if (refusals > 0) {
            --refusals;
            return nullptr;
        }
        return SystemPageSource::Allocate(address, size, flags);
    }
};

TEST(FixedPool, CarvesChunksAndRetriesARefusedPage) {
    RefuseOnce source;
    Kestle::FixedPool pool(20, 4, &source);
    EXPECT_EQ(pool.BlockSize(), 20u);
    EXPECT_EQ(pool.ChunkSize(), kPage);
    EXPECT_STREQ(pool.GetName(), "Kestle Fixed32-Size Allocator");
    EXPECT_STREQ(pool.GetVersion(), "1.00");
    void* a = pool.Allocate(20);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(source.requests, 2);
    void* b = pool.Allocate(20);
    EXPECT_EQ(static_cast<char*>(b), static_cast<char*>(a) + 20);
    pool.Free(a);
    EXPECT_EQ(pool.Allocate(20), a);
    // 204 blocks of 20 bytes fit a page; the 205th takes a new chunk.
    for (int i = 2; i < 204; ++i)
        ASSERT_NE(pool.Allocate(20), nullptr);
    EXPECT_EQ(pool.SystemBytes(), kPage);
    void* c = pool.Allocate(20);
    EXPECT_NE(PageOf(c), PageOf(a));
    EXPECT_EQ(pool.SystemBytes(), 2 * kPage);
}

TEST(FixedPool, BlocksLargerThanAPageUseMultiPageChunks) {
    RefuseOnce source;
    source.refusals = 0;
    Kestle::FixedPool pool(5000, 16, &source);
    EXPECT_EQ(pool.ChunkSize(), 2 * kPage);
    void* a = pool.Allocate(5000);
    void* b = pool.Allocate(5000);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    std::memset(a, 1, 5000);
    std::memset(b, 2, 5000);
    EXPECT_EQ(pool.SystemBytes(), 4 * kPage);
    // A single page cannot hold such a block: a refusal is final.
    source.refusals = 2;
    EXPECT_EQ(pool.Allocate(5000), nullptr);
    EXPECT_EQ(source.refusals, 1);
}

} // namespace
