#include "kestle/memory/pageallocator.h"

#include "kestle/memory/memalloc.h"
#include "kestle/memory/systempagesource.h"
#include "kestle/memory/testpage.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using KestleTest::kPage;

TEST(PageAllocator, RunsOfWholePages) {
    Kestle::PageAllocator pa(Kestle::GetSystemPageSource());
    EXPECT_STREQ(pa.GetName(), "Kestle Page Allocator");
    EXPECT_EQ(pa.GetAlignment(), 4096u);
    const struct {
        size_t size, pages;
    } cases[] = {{1, 1}, {4096, 1}, {4097, 2}, {65536, 16}, {300000, 74}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        void* p = pa.Allocate(c.size);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 65536, 0u);
        EXPECT_EQ(pa.SystemBytes(), c.pages * kPage);
        std::memset(p, 0xAB, c.pages * kPage);
        EXPECT_EQ(Kestle::FindAllocator(static_cast<char*>(p) + c.pages * kPage - 1), &pa);
        Kestle::PageQueryRecord rec{};
        ASSERT_TRUE(Kestle::GetAllocatorMap()->QueryPages(p, &rec, pa.GetPageSource()));
        EXPECT_EQ(rec.regionSize, c.pages * kPage);
        EXPECT_EQ(rec.state, Kestle::PageSource::kStateCommitted);
        pa.Free(p);
        EXPECT_EQ(pa.SystemBytes(), 0u);
        EXPECT_EQ(Kestle::FindAllocator(p), nullptr);
    }
    EXPECT_EQ(pa.Allocate(0), nullptr);
    EXPECT_EQ(pa.AllocateAligned(100, 1 << 20), nullptr);
    EXPECT_NE(pa.AllocateAligned(100, 128), nullptr);
}

TEST(PageAllocator, ReallocateCopiesTheSmallerExtent) {
    Kestle::PageAllocator pa(Kestle::GetSystemPageSource());
    const struct {
        size_t from, to, copied;
    } cases[] = {{8192, 4096, 4096}, {4096, 8192, 4096}, {100, 5000, 4096}, {12288, 12000, 12000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        auto* p = static_cast<unsigned char*>(pa.Allocate(c.from));
        ASSERT_NE(p, nullptr);
        const size_t run = (c.from + kPage - 1) / kPage * kPage;
        for (size_t i = 0; i < run; ++i)
            p[i] = static_cast<unsigned char>(i * 7 + 1);
        auto* q = static_cast<unsigned char*>(pa.Reallocate(p, c.to));
        ASSERT_NE(q, nullptr);
        size_t same = 0;
        while (same < c.to && q[same] == static_cast<unsigned char>(same * 7 + 1))
            ++same;
        EXPECT_EQ(same, c.copied);
        EXPECT_EQ(Kestle::FindAllocator(p), q == p ? &pa : nullptr);
        pa.Free(q);
    }
    EXPECT_EQ(pa.SystemBytes(), 0u);
    // A block that is not the start of a run is refused and kept.
    auto* p = static_cast<char*>(pa.Allocate(8192));
    EXPECT_EQ(pa.Reallocate(p + kPage, 100), nullptr);
    EXPECT_EQ(Kestle::FindAllocator(p), &pa);
    pa.Free(p);
}

TEST(PageAllocator, DestructionReleasesOutstandingBlocks) {
    Kestle::AllocatorMap* map = Kestle::GetAllocatorMap();
    const size_t before = map->TotalSystemBytes() - map->PageTableCount() * kPage;
    void* blocks[5];
    {
        Kestle::PageAllocator pa(Kestle::GetSystemPageSource());
        for (size_t i = 0; i < 5; ++i)
            blocks[i] = pa.Allocate((i + 1) * 10000);
        EXPECT_EQ(map->TotalSystemBytes() - map->PageTableCount() * kPage, before + pa.SystemBytes());
    }
    EXPECT_EQ(map->TotalSystemBytes() - map->PageTableCount() * kPage, before);
    for (void* b : blocks)
        EXPECT_EQ(Kestle::FindAllocator(b), nullptr);
}

} // namespace
