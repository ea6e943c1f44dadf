#include "engine/object/proptestclasses.h"

#include "engine/fastload/blockallocator.h"
#include "engine/fastload/loadblockallocator.h"
#include "engine/object/objectmanager.h"
#include "engine/fastload/partialserializationinfo.h"
#include "engine/fastload/preloadblock.h"
#include "engine/object/propertydescriptor.h"
#include "engine/object/typeword.h"
#include "kestle/memory/memalloc.h"

#include <gtest/gtest.h>

namespace {

using ObjectTesting::Word;

class LoadBlocks : public ::testing::Test {
protected:
    void SetUp() override {
        StartPropertyTestModel();
        ASSERT_NE(BlockAllocator::Create(System::Memory::DefaultHeap), nullptr);
    }
    void TearDown() override {
        PreloadBlock::SetActive(false);
        PreloadBlock::Free();
        BlockAllocator::Destroy();
        StopPropertyTestModel();
    }
};

void ExpectRegions(const Engine::LoadBlockAllocator& block, const uint32_t sizes[5]) {
    const auto* record = block.GetRecord();
    ASSERT_NE(record, nullptr);
    uint8_t* at = record->base;
    for (uint32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(record->regions[i].cursor, at);
        at += sizes[i];
        EXPECT_EQ(record->regions[i].end, at);
    }
}

TEST_F(LoadBlocks, CarvingFollowsTheRegionLayoutWithAndWithoutPreload) {
    PartialSerializationInfo info;
    info.AddRecord({0, Word(kTypeU8)}, 6);
    info.AddRecord({0, Word(kTypeU8)}, 4);
    info.AddRecord({0, Word(kTypeSmallArray, kTypeVector4)}, 2);
    info.AddRecord({0xBAD, Word(kTypeObject)}, 3); // no size: skipped
    ASSERT_EQ(info.records.GetSize(), 3u);
    const uint32_t sizes[5] = {32, 0, 0, 0, 10}; // 16, 8, 4, 2, 1

    for (const bool preload : {false, true}) {
        SCOPED_TRACE(preload);
        if (preload) {
            ASSERT_TRUE(PreloadBlock::Allocate(4096));
            PreloadBlock::SetActive(true);
            // Leave the cursor off a 16-byte boundary.
            ASSERT_NE(PreloadBlock::Carve(3, 0), nullptr);
        }
        Engine::LoadBlockAllocator block;
        ASSERT_TRUE(PartialSerializationInfo::SetupLoadBlock(info, &block, true));
        ExpectRegions(block, sizes);
        EXPECT_EQ(uintptr_t(block.GetBase()) % 16, 0u);
        EXPECT_EQ(PreloadBlock::Contains(block.GetBase()), preload);

        EXPECT_EQ(block.AllocateClass(1, 0), nullptr);
        EXPECT_EQ(block.AllocateClass(3, 4), nullptr);
        void* a = block.AllocateClass(16, 16);
        void* b = block.AllocateClass(0x110, 16); // class in the low 8 bits
        EXPECT_EQ(a, block.GetBase());
        EXPECT_EQ(static_cast<uint8_t*>(b), static_cast<uint8_t*>(a) + 16);
        EXPECT_EQ(block.AllocateClass(16, 1), nullptr);
        EXPECT_NE(block.AllocateClass(1, 10), nullptr);
        EXPECT_EQ(block.AllocateClass(1, 1), nullptr);
        EXPECT_EQ(block.AllocateClass(8, 8), nullptr);

        void* base = block.GetBase();
        block.Finish();
        EXPECT_TRUE(block.IsFinished());
        EXPECT_EQ(block.GetBase(), base);
        const uint32_t blocks = BlockAllocator::Get()->GetBlockCount();
        EXPECT_TRUE(block.Release());
        EXPECT_EQ(BlockAllocator::Get()->GetBlockCount(), preload ? blocks : blocks - 1);
    }
    EXPECT_GT(PreloadBlock::GetSpaceLeft(), 0u);
}

TEST_F(LoadBlocks, AccumulationRawBlocksAndNothingToSetUp) {
    PartialSerializationInfo info;
    info.AddRawBlock(16, 64);
    info.AddRawBlock(2, 10);
    info.AddRawBlock(8, 64); // no 8-byte kind: nothing
    info.accumulateIntoPartial = true;
    info.AddRawBlock(4, 12);
    ASSERT_EQ(info.records.GetSize(), 2u);
    EXPECT_EQ(info.records[0].count, 4u);
    EXPECT_EQ(info.records[1].count, 5u);
    ASSERT_EQ(info.partialRecords.GetSize(), 1u);
    uint64_t sizes[5];
    PartialSerializationInfo::Sum(info, false, sizes);
    EXPECT_EQ(sizes[1], 10u);
    EXPECT_EQ(sizes[2], 0u);
    EXPECT_EQ(sizes[4], 64u);
    PartialSerializationInfo::Sum(info, true, sizes);
    EXPECT_EQ(sizes[2], 12u);

    PartialSerializationInfo empty;
    Engine::LoadBlockAllocator block;
    EXPECT_FALSE(PartialSerializationInfo::SetupLoadBlock(empty, &block, true));
    EXPECT_EQ(block.GetRecord(), nullptr);
}

TEST_F(LoadBlocks, ObjectsInABlockAreDeletedWithoutReturningTheirMemory) {
    Engine::LoadBlockAllocator block;
    ASSERT_TRUE(block.Init(0, 0, 0, uint32_t(2 * sizeof(Leaf)), 0));
    ManagedObject* a = block.FindOrCreate(Leaf::kClassID, 0);
    ManagedObject* b = block.FindOrCreate(Leaf::kClassID, 0);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(static_cast<void*>(a), block.GetBase());
    EXPECT_TRUE(BlockAllocator::Get()->OwnsAddress(b));
    // Frees of pieces are dropped by the hook: ASan would report a bad free otherwise.
    Object::Delete(a);
    Object::Delete(b);
    // No room left: the heap serves.
    ManagedObject* c = block.FindOrCreate(Leaf::kClassID, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(BlockAllocator::Get()->OwnsAddress(c));
    Object::Delete(c);
    EXPECT_EQ(block.FindOrCreate(0x1234u, 0), nullptr);
    block.Finish();
    EXPECT_TRUE(block.Release());
    EXPECT_FALSE(block.Release());
    // Freeing inside the preload block keeps it.
    ASSERT_TRUE(PreloadBlock::Allocate(256));
    BlockAllocator::Get()->BlockFree(PreloadBlock::GetStart() + 16);
    EXPECT_TRUE(BlockAllocator::Get()->OwnsAddress(PreloadBlock::GetStart()));
}

} // namespace
