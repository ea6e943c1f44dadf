#include "engine/object/idmap.h"

#include "engine/object/objectmanager.h"
#include "kestle/memory/engineallocators.h"
#include "kestle/memory/memhook.h"
#include "kestle/memory/memoryinterface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Records the allocator of every Judy node allocation made through the interface.
class JudyAllocationRecorder : public Kestle::MemoryInterface {
public:
    JudyAllocationRecorder() { InsertAbove(Kestle::GetMemoryInterface()); }
    ~JudyAllocationRecorder() override { Remove(); }
    void* AllocateAligned(uint32_t kind, size_t size, size_t alignment, Kestle::Allocator* allocator, void* reserved,
                          const char* tag, const char* type, uint32_t line, const char* file) override {
        if (type && std::strcmp(type, "Judy") == 0)
            allocations.push_back({size, allocator});
        return Below()->AllocateAligned(kind, size, alignment, allocator, reserved, tag, type, line, file);
    }
    struct Allocation {
        size_t size;
        Kestle::Allocator* allocator;
    };
    std::vector<Allocation> allocations;
};

TEST(IdMap, InsertGetRemoveTakeAndWalk) {
    IdMap map;
    EXPECT_EQ(map.Get(5), 0u) << "an empty map answers 0";
    EXPECT_FALSE(map.Remove(5, nullptr));
    IdMap::Entry entry{};
    EXPECT_FALSE(map.FindFrom(0, &entry));
    const uint32_t keys[] = {0xFFFFFFFFu, 7, 300, 0, 70000};
    for (uint32_t key : keys)
        ASSERT_TRUE(map.Insert(key, uintptr_t(key) * 2 + 1, nullptr));
    EXPECT_TRUE(map.Insert(7, 99, nullptr)) << "overwrites";
    EXPECT_EQ(map.Get(7), 99u);
    EXPECT_EQ(map.Count(), 5u);
    std::vector<uint32_t> walked;
    for (bool more = map.FindFrom(1, &entry); more; more = map.FindNext(&entry))
        walked.push_back(entry.key);
    EXPECT_EQ(walked, (std::vector<uint32_t>{7, 300, 70000, 0xFFFFFFFFu}));
    ASSERT_TRUE(map.FindFrom(301, &entry));
    EXPECT_EQ(entry.key, 70000u);
    *entry.value = 5;  // the slot is the map's own
    EXPECT_EQ(map.Get(70000), 5u);
    EXPECT_EQ(map.Take(300), 601u);
    EXPECT_EQ(map.Get(300), 0u);
    EXPECT_EQ(map.Take(300), 0u);
    EXPECT_TRUE(map.Remove(0, nullptr));
    EXPECT_FALSE(map.Remove(0, nullptr));
    EXPECT_EQ(map.Count(), 3u);
    map.Clear();
    EXPECT_EQ(map.Count(), 0u);
    EXPECT_EQ(map.Get(7), 0u);
}

TEST(IdMap, ChangesRunOnTheGivenHeap) {
    Kestle::Allocator* heap = System::Memory::GetLoadHeap();
    if (!heap)
        GTEST_SKIP() << "no engine allocators in this program";
    IdMap map;
    std::vector<JudyAllocationRecorder::Allocation> seen;
    {
        JudyAllocationRecorder recorder;
        for (uint32_t key = 0; key < 2000; ++key)
            ASSERT_TRUE(map.Insert(key * 977, key, heap));
        seen = recorder.allocations;
    }
    ASSERT_FALSE(seen.empty());
    bool onTheHeapItself = false;
    for (const JudyAllocationRecorder::Allocation& a : seen) {
        EXPECT_EQ(a.allocator, System::Memory::SelectFor(a.size, System::Memory::kJudyWordSize, heap)) << a.size;
        onTheHeapItself = onTheHeapItself || a.allocator == heap;
    }
    EXPECT_TRUE(onTheHeapItself) << "the larger nodes come from the named heap";
    EXPECT_EQ(System::Memory::GetThreadJudyAllocator(), nullptr) << "the default heap is restored";
    for (uint32_t key = 0; key < 2000; ++key)
        EXPECT_TRUE(map.Remove(key * 977, heap));
    EXPECT_EQ(System::Memory::GetThreadJudyAllocator(), nullptr);
}

TEST(ObjectIds, TheReservedBandCountsAsNoObject) {
    struct Case {
        uint32_t id;
        uint32_t valid;
    } cases[] = {
        {0, 0},
        {1, 1},
        {0xEFFFFFFFu, 0xEFFFFFFFu},  // just below the band
        {0xF0000000u, 0},             // lowest of the band
        {0xF7FFFFFFu, 0},             // highest of the band
        {0xF8000000u, 0xF8000000u},   // just above
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ObjectManager::ValidateObjectID(c.id), c.valid);
        EXPECT_EQ(ObjectManager::ValidateObjectIDOr(c.id, 77), c.valid == 0 && c.id != 0 ? 77 : c.valid);
    }
}

} // namespace
