#include "kestle/memory/arenapagesource.h"
#include "kestle/memory/testpage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Kestle::PageSource;

using KestleTest::kPage;

class ArenaTest : public ::testing::Test {
protected:
    std::vector<unsigned char> memory = std::vector<unsigned char>(40 * kPage + kPage - 1);
    Kestle::ArenaPageSource arena;
    char* base = nullptr;
    void SetUp() override {
        ASSERT_TRUE(arena.Initialise(memory.data(), memory.size(), kPage));
        base = reinterpret_cast<char*>(arena.Base());
        ASSERT_EQ(arena.PageCount(), 40u);
        ASSERT_EQ(arena.FirstUsablePage(), 1u);  // one page of bitmap
    }
    char* Page(size_t i) { return base + i * kPage; }
};

TEST_F(ArenaTest, PlacementRules) {
    EXPECT_TRUE(arena.IsValidFlags(PageSource::kTopDown));
    EXPECT_FALSE(arena.IsValidFlags(PageSource::kReserve));
    EXPECT_EQ(arena.GetAllocationGranularity(), kPage);

    // Bottom-up takes the first pages of the only range; top-down its top pages.
    EXPECT_EQ(arena.Allocate(nullptr, 2 * kPage, PageSource::kCommit), Page(1));
    EXPECT_EQ(arena.Allocate(nullptr, kPage + 1, PageSource::kTopDown), Page(38));
    EXPECT_EQ(arena.StateOf(38), PageSource::kStateReserved);
    EXPECT_EQ(arena.StateOf(1), PageSource::kStateCommitted);

    // Holes of 3 (pages 3-5) and 1 (page 7): a one-page request takes the shortest.
    ASSERT_EQ(arena.Allocate(Page(6), kPage, PageSource::kReserve), Page(6));
    ASSERT_EQ(arena.Allocate(Page(8), 30 * kPage, PageSource::kReserve), Page(8));
    EXPECT_EQ(arena.Allocate(nullptr, kPage, 0), Page(7));
    EXPECT_EQ(arena.Allocate(nullptr, 2 * kPage, 0), Page(3));
    EXPECT_EQ(arena.Allocate(nullptr, 2 * kPage, 0), nullptr);
    // A given address must be wholly free.
    EXPECT_EQ(arena.Allocate(Page(5), kPage, PageSource::kReserve), Page(5));
    EXPECT_EQ(arena.Allocate(Page(5), kPage, PageSource::kReserve), nullptr);
    EXPECT_EQ(arena.Allocate(Page(0), kPage, PageSource::kReserve), nullptr);  // the bitmap
}

TEST_F(ArenaTest, CommitDecommitFreeAndQuery) {
    char* p = static_cast<char*>(arena.Allocate(nullptr, 4 * kPage, 0));
    ASSERT_EQ(p, Page(1));
    EXPECT_EQ(arena.Allocate(p + kPage, 2 * kPage, PageSource::kCommit), p + kPage);
    EXPECT_EQ(arena.Allocate(Page(20), kPage, PageSource::kCommit), nullptr);  // commit needs a reservation

    Kestle::PageQueryRecord rec{};
    ASSERT_TRUE(arena.Query(p + kPage + 10, &rec));
    EXPECT_EQ(rec.baseAddress, reinterpret_cast<uintptr_t>(p + kPage));
    EXPECT_EQ(rec.state, PageSource::kStateCommitted);
    EXPECT_EQ(rec.allocationBase, 0u);
    EXPECT_EQ(rec.regionSize, SIZE_MAX);
    ASSERT_TRUE(arena.Query(Page(10), &rec));
    EXPECT_EQ(rec.state, PageSource::kStateFree);
    EXPECT_EQ(rec.regionSize, 35 * kPage);  // pages 5-39
    ASSERT_TRUE(arena.Query(nullptr, &rec));
    EXPECT_EQ(rec.state, PageSource::kStateFree);
    EXPECT_FALSE(arena.Query(base - 1, &rec));

    EXPECT_TRUE(arena.Free(p + kPage, kPage, PageSource::kDecommit));
    EXPECT_EQ(arena.StateOf(2), PageSource::kStateReserved);
    EXPECT_EQ(arena.StateOf(3), PageSource::kStateCommitted);
    EXPECT_TRUE(arena.Free(p, 4 * kPage, PageSource::kRelease));
    for (size_t i = 1; i < 5; ++i)
        EXPECT_EQ(arena.StateOf(i), PageSource::kStateFree);
    EXPECT_FALSE(arena.Free(Page(0), kPage, PageSource::kRelease));
    EXPECT_FALSE(arena.Free(Page(39), 2 * kPage, PageSource::kRelease));
    EXPECT_EQ(arena.Allocate(nullptr, 39 * kPage, 0), Page(1));
}

TEST(Arena, RefusesUnusableBlocks) {
    std::vector<unsigned char> small(kPage * 2);
    Kestle::ArenaPageSource arena;
    EXPECT_FALSE(arena.Initialise(small.data(), small.size(), 3000));  // not a power of two
    EXPECT_FALSE(arena.Initialise(small.data(), kPage, kPage));
    EXPECT_EQ(arena.Allocate(nullptr, kPage, 0), nullptr);
}

} // namespace
