#include "kestle/memory/allocatormap.h"

#include "kestle/memory/pagesource.h"
#include "kestle/memory/systempagesource.h"
#include "kestle/memory/testpage.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Kestle::AllocatorMap;
using Kestle::PageSource;

using KestleTest::kPage;
constexpr uintptr_t kRegion = uintptr_t(1) << 24;
// Far from anything the process maps: the fake source never touches the memory.
constexpr uintptr_t kBase = uintptr_t(0x3000) << 32;

// A page source that hands out chosen addresses and records what comes back.
class FakePageSource : public PageSource {
public:
    std::vector<uintptr_t> next;  // addresses handed out, in order; 0 refuses
    struct Freed {
        uintptr_t start;
        size_t size;
        uint32_t flags;
    };
    std::vector<Freed> freed;

    void* Allocate(void* address, size_t, uint32_t) override {
        if (address)
            return address;
        if (next.empty())
            return nullptr;
        uintptr_t a = next.front();
        next.erase(next.begin());
        return reinterpret_cast<void*>(a);
    }
    bool Free(void* address, size_t size, uint32_t flags) override {
        freed.push_back({reinterpret_cast<uintptr_t>(address), size, flags});
        return true;
    }
    bool Query(const void* address, Kestle::PageQueryRecord* out) override {
        out->baseAddress = reinterpret_cast<uintptr_t>(address) & ~(kPage - 1);
        out->allocationBase = 0;
        out->regionSize = SIZE_MAX;
        out->state = kStateCommitted;
        return true;
    }
};

class TestAllocator : public Kestle::Allocator {
public:
    explicit TestAllocator(PageSource* source) : Allocator(source) {}
    void* Allocate(size_t) override { return nullptr; }
    void* AllocateAligned(size_t, size_t) override { return nullptr; }
    void* Reallocate(void*, size_t) override { return nullptr; }
    void* ReallocateAligned(void*, size_t, size_t) override { return nullptr; }
    void Free(void*) override {}
    size_t GetMaxBlockSize() const override { return 0; }
    size_t GetBlockSize(const void*, size_t*, size_t*) const override { return 0; }
    size_t GetAlignment() const override { return 16; }
    const char* GetName() const override { return "test"; }
};

class AllocatorMapTest : public ::testing::Test {
protected:
    Kestle::SystemPageSource system;
    AllocatorMap map{&system};
    FakePageSource fake;
    TestAllocator a{&fake};
    TestAllocator b{&fake};

    void SetUp() override {
        ASSERT_TRUE(map.IsValid());
        ASSERT_TRUE(map.Register(&a));
        ASSERT_TRUE(map.Register(&b));
    }
    void TearDown() override {
        map.ReleaseAll(&a, &fake);
        map.ReleaseAll(&b, &fake);
        map.Unregister(&a);
        map.Unregister(&b);
    }
    void* Take(uintptr_t address, size_t size, TestAllocator& owner) {
        fake.next.push_back(address);
        return map.AllocatePages(nullptr, size, PageSource::kCommit, &owner, &fake);
    }
};

TEST_F(AllocatorMapTest, OnePageRunsAreMarkedAndFreedSeparately) {
    ASSERT_NE(Take(kBase, kPage, a), nullptr);
    ASSERT_NE(Take(kBase + kPage, kPage, a), nullptr);
    EXPECT_EQ(map.PageByte(kBase), a.MapIndex() | AllocatorMap::kLastPage);
    EXPECT_EQ(map.FindAllocator(reinterpret_cast<void*>(kBase + 100)), &a);
    EXPECT_EQ(a.SystemBytes(), 2 * kPage);

    // Only the owner can release a run, and only from a marked page.
    EXPECT_FALSE(map.FreePages(reinterpret_cast<void*>(kBase), 0, PageSource::kRelease, &b, &fake));
    EXPECT_FALSE(map.FreePages(reinterpret_cast<void*>(kBase + 2 * kPage), 0, PageSource::kRelease, &a, &fake));
    EXPECT_TRUE(fake.freed.empty());
    ASSERT_TRUE(map.FreePages(reinterpret_cast<void*>(kBase), 0, PageSource::kRelease, &a, &fake));
    ASSERT_EQ(fake.freed.size(), 1u);
    EXPECT_EQ(fake.freed[0].start, kBase);
    EXPECT_EQ(fake.freed[0].size, kPage);
    EXPECT_EQ(map.FindAllocator(reinterpret_cast<void*>(kBase)), nullptr);
    EXPECT_EQ(map.FindAllocator(reinterpret_cast<void*>(kBase + kPage)), &a);
    EXPECT_EQ(a.SystemBytes(), kPage);
}

TEST_F(AllocatorMapTest, RunCrossingRegionBoundaryUsesTwoTables) {
    const uint32_t tables = map.PageTableCount();
    const uintptr_t start = kBase + kRegion - 2 * kPage;
    ASSERT_NE(Take(start, 4 * kPage, b), nullptr);
    EXPECT_EQ(map.PageTableCount(), tables + 2);
    const struct {
        uintptr_t address;
        Kestle::Allocator* owner;
        uint8_t byte;
    } cases[] = {
        {start - 1, nullptr, AllocatorMap::kNoOwner},
        {start, &b, b.MapIndex()},
        {kBase + kRegion - 1, &b, b.MapIndex()},
        {kBase + kRegion, &b, b.MapIndex()},
        {kBase + kRegion + kPage, &b, uint8_t(b.MapIndex() | AllocatorMap::kLastPage)},
        {kBase + kRegion + 2 * kPage, nullptr, AllocatorMap::kNoOwner},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address - kBase);
        EXPECT_EQ(map.FindAllocator(reinterpret_cast<void*>(c.address)), c.owner);
        EXPECT_EQ(map.PageByte(c.address), c.byte);
    }
    Kestle::PageQueryRecord rec{};
    ASSERT_TRUE(map.QueryPages(reinterpret_cast<void*>(kBase + kRegion + 5), &rec, &fake));
    EXPECT_EQ(rec.allocationBase, start);
    EXPECT_EQ(rec.regionSize, 4 * kPage);

    ASSERT_TRUE(map.FreePages(reinterpret_cast<void*>(start), 0, PageSource::kRelease, &b, &fake));
    ASSERT_EQ(fake.freed.size(), 1u);
    EXPECT_EQ(fake.freed[0].size, 4 * kPage);
    for (const auto& c : cases)
        EXPECT_EQ(map.FindAllocator(reinterpret_cast<void*>(c.address)), nullptr);
    EXPECT_EQ(b.SystemBytes(), 0u);
}

TEST_F(AllocatorMapTest, QueryFindsAdjacentRunsOfOneOwnerApart) {
    ASSERT_NE(Take(kBase, 2 * kPage, a), nullptr);
    ASSERT_NE(Take(kBase + 2 * kPage, 3 * kPage, a), nullptr);
    Kestle::PageQueryRecord rec{};
    ASSERT_TRUE(map.QueryPages(reinterpret_cast<void*>(kBase + 3 * kPage), &rec, &fake));
    EXPECT_EQ(rec.allocationBase, kBase + 2 * kPage);
    EXPECT_EQ(rec.regionSize, 3 * kPage);
    ASSERT_TRUE(map.QueryPages(reinterpret_cast<void*>(kBase + kPage), &rec, &fake));
    EXPECT_EQ(rec.allocationBase, kBase);
    EXPECT_EQ(rec.regionSize, 2 * kPage);
}

TEST_F(AllocatorMapTest, ReleaseAllReleasesEachRunOfItsOwnerOnly) {
    ASSERT_NE(Take(kBase, kPage, a), nullptr);
    ASSERT_NE(Take(kBase + kPage, 2 * kPage, b), nullptr);
    ASSERT_NE(Take(kBase + 3 * kPage, 2 * kPage, a), nullptr);
    ASSERT_NE(Take(kBase + 2 * kRegion - kPage, 3 * kPage, a), nullptr);
    const size_t total = map.TotalSystemBytes();
    map.ReleaseAll(&a, &fake);
    ASSERT_EQ(fake.freed.size(), 3u);
    const uintptr_t starts[] = {kBase, kBase + 3 * kPage, kBase + 2 * kRegion - kPage};
    const size_t sizes[] = {kPage, 2 * kPage, 3 * kPage};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fake.freed[i].start, starts[i]);
        EXPECT_EQ(fake.freed[i].size, sizes[i]);
        EXPECT_EQ(fake.freed[i].flags, PageSource::kRelease);
    }
    EXPECT_EQ(a.SystemBytes(), 0u);
    EXPECT_EQ(map.TotalSystemBytes(), total - 6 * kPage);
    EXPECT_EQ(map.FindAllocator(reinterpret_cast<void*>(kBase + kPage)), &b);
    map.ReleaseAll(&b, &fake);
    EXPECT_EQ(map.TotalSystemBytes(), map.PageTableCount() * kPage);
}

TEST_F(AllocatorMapTest, RefusedRequestNotifiesKindOne) {
    static std::vector<uintptr_t> seen;
    seen.clear();
    auto note = [](uint32_t kind, uintptr_t arg, uintptr_t) -> uint32_t {
        seen.push_back(kind * 0x1000 + (arg != 0));
        return 0;
    };
    ASSERT_TRUE(map.GetListeners().AddFunction(AllocatorMap::kNotifyRefused, note));
    EXPECT_EQ(map.AllocatePages(nullptr, kPage, PageSource::kCommit, &a, &fake), nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], 0x1001u);
    EXPECT_EQ(a.SystemBytes(), 0u);
    // Decommit passes straight to the source and changes no ownership.
    ASSERT_NE(Take(kBase, kPage, a), nullptr);
    EXPECT_TRUE(map.FreePages(reinterpret_cast<void*>(kBase), kPage, PageSource::kDecommit, &a, &fake));
    EXPECT_EQ(map.FindAllocator(reinterpret_cast<void*>(kBase)), &a);
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(AllocatorMapTest, UnownedAddressesFindNobody) {
    const uintptr_t addresses[] = {0, kBase + 5 * kRegion, (uintptr_t(1) << 47) - 1, uintptr_t(1) << 47,
                                   ~uintptr_t(0)};
    for (uintptr_t x : addresses) {
        SCOPED_TRACE(x);
        EXPECT_EQ(map.FindAllocator(reinterpret_cast<void*>(x)), nullptr);
    }
}

TEST(AllocatorMapRegistry, FillsTo127AndNotifiesKindZero) {
    Kestle::SystemPageSource system;
    AllocatorMap map(&system);
    static int events;
    events = 0;
    ASSERT_TRUE(map.GetListeners().AddFunction(AllocatorMap::kNotifyRegistry,
                                               [](uint32_t, uintptr_t, uintptr_t) -> uint32_t {
                                                   ++events;
                                                   return 0;
                                               }));
    std::vector<std::unique_ptr<TestAllocator>> all;
    for (int i = 0; i < 128; ++i)
        all.push_back(std::make_unique<TestAllocator>(&system));
    for (int i = 0; i < 127; ++i) {
        ASSERT_TRUE(map.Register(all[i].get()));
        EXPECT_EQ(all[i]->MapIndex(), i);
    }
    EXPECT_TRUE(map.Register(all[5].get()));
    EXPECT_EQ(events, 127);
    EXPECT_FALSE(map.Register(all[127].get()));
    EXPECT_EQ(all[127]->MapIndex(), Kestle::Allocator::kNoIndex);

    map.Unregister(all[40].get());
    EXPECT_EQ(all[40]->MapIndex(), Kestle::Allocator::kNoIndex);
    EXPECT_EQ(map.GetRegistered(40), nullptr);
    EXPECT_TRUE(map.Register(all[127].get()));
    EXPECT_EQ(all[127]->MapIndex(), 40);
    EXPECT_EQ(events, 129);
    for (auto& x : all)
        map.Unregister(x.get());
    EXPECT_EQ(map.TotalSystemBytes(), 0u);
}

TEST(PageCursor, StepsAcrossRegions) {
    auto c = Kestle::PageCursor::FromAddress(kBase + kRegion - kPage);
    EXPECT_EQ(c.page, 4095u);
    c.Next();
    EXPECT_EQ(c.page, 0u);
    EXPECT_EQ(c.ToAddress(), kBase + kRegion);
    c.Previous();
    EXPECT_EQ(c.ToAddress(), kBase + kRegion - kPage);
    EXPECT_EQ(c.PreviousRegion().ToAddress(), kBase - kPage);
}

} // namespace
