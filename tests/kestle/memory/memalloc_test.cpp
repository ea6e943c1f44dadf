#include "kestle/memory/memalloc.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using System::Memory::kDefaultAlignment;

Kestle::Allocator* Fake(uintptr_t n) { return reinterpret_cast<Kestle::Allocator*>(0x1000 + n * 0x10); }

// Swaps the engine allocator table for recognisable fake pointers; the selection
// rule only compares and returns them.
class SelectionTest : public ::testing::Test {
protected:
    Kestle::Allocator* savedPools[System::Memory::kSmallPoolCount] = {};
    Kestle::Allocator* savedHeaps[5] = {};
    Kestle::Allocator** const heaps[5] = {&System::Memory::DefaultHeap, &System::Memory::ReserveHeap,
                                          &System::Memory::DirectHeap, &System::Memory::LargeBlockHeap,
                                          &System::Memory::PageAllocator};

    Kestle::Allocator* const heap = Fake(100);
    Kestle::Allocator* const reserve = Fake(101);
    Kestle::Allocator* const direct = Fake(102);
    Kestle::Allocator* const large = Fake(103);
    Kestle::Allocator* const page = Fake(104);

    void SetUp() override {
        for (uint32_t i = 0; i < System::Memory::kSmallPoolCount; ++i) {
            savedPools[i] = System::Memory::SmallPools[i];
            System::Memory::SmallPools[i] = Fake(i);
        }
        Kestle::Allocator* const fakes[5] = {heap, reserve, direct, large, page};
        for (int i = 0; i < 5; ++i) {
            savedHeaps[i] = *heaps[i];
            *heaps[i] = fakes[i];
        }
    }
    void TearDown() override {
        for (uint32_t i = 0; i < System::Memory::kSmallPoolCount; ++i)
            System::Memory::SmallPools[i] = savedPools[i];
        for (int i = 0; i < 5; ++i)
            *heaps[i] = savedHeaps[i];
    }
};

TEST_F(SelectionTest, DefaultAlignmentPickPoolAndSelectAllocator) {
    const struct {
        size_t size, alignment;
        size_t expected;
    } align[] = {{0, 0, 16}, {1, 0, 4}, {12, 0, 4}, {8, 0, 8}, {24, 0, 8}, {16, 0, 16}, {48, 0, 16}, {4100, 0, 4}};
    for (const auto& c : align) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(System::Memory::DefaultAlignment(c.size), c.expected);
    }

    const size_t none = ~size_t(0) - 1;  // marks "not a pool"
    const struct {
        size_t size, alignment;
        Kestle::Allocator* preferred;
        size_t pool;                 // expected pool index, or none
        Kestle::Allocator* other;    // expected allocator when no pool
    } cases[] = {
        {0, 4, heap, 0, nullptr},
        {0, kDefaultAlignment, heap, 3, nullptr},  // default alignment of 0 is 16
        {1, kDefaultAlignment, heap, 0, nullptr},
        {5, 4, heap, 1, nullptr},
        {12, kDefaultAlignment, heap, 2, nullptr},
        {24, 16, heap, 7, nullptr},
        {64, 4, heap, 15, nullptr},
        {60, 8, heap, 15, nullptr},
        {62, 16, heap, 15, nullptr},
        {8, 32, heap, none, heap},  // a pool cannot keep 32: the heap serves it
        {65, 4, heap, none, heap},
        {16, 16, reserve, none, reserve},
        {16, 16, direct, none, direct},
        {16, 16, large, 3, nullptr},
        {4096, kDefaultAlignment, heap, none, page},
        {8192, 16, large, none, page},
        {3800, kDefaultAlignment, heap, none, heap},   // waste 296, limit 237
        {3900, kDefaultAlignment, heap, none, page},   // waste 196, limit 243
        {3900, kDefaultAlignment, large, none, large}, // limit 60
        {4096, 16, direct, none, page},
        {5000, 16, heap, none, heap},    // waste 3192, limit 312
        {100000, 16, heap, none, page},  // waste 2400, limit 6250
        {100000, 16, large, none, large}, // limit 1562
        {102400, 16, heap, none, page},  // whole pages
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " align " << c.alignment);
        Kestle::Allocator* want = c.pool == none ? c.other : Fake(c.pool);
        Kestle::Allocator* got = System::Memory::SelectAllocator(c.size, c.alignment, c.preferred);
        EXPECT_EQ(got, want);
        // Selecting again with the result as preferred allocator changes nothing.
        EXPECT_EQ(System::Memory::SelectAllocator(c.size, c.alignment, got), got);
    }
    EXPECT_EQ(System::Memory::PickPool(64, 32), nullptr);
    EXPECT_EQ(System::Memory::PickPool(65, 4), nullptr);
    EXPECT_EQ(System::Memory::PickPool(33, 32), nullptr);
}

TEST_F(SelectionTest, MissingPoolFallsThroughToHeap) {
    System::Memory::SmallPools[2] = nullptr;
    EXPECT_EQ(System::Memory::SelectAllocator(12, 4, heap), heap);
}

} // namespace
