// The embedded typed-object record: identity, body, the loaded-object map and
// the load block set aside for members that must not use it.
#include "support/bytesource.h"

#include "engine/archive/dataloader.h"
#include "engine/fastload/binarystream.h"
#include "engine/fastload/loadblockallocator.h"
#include "engine/fastload/loadedobjectmap.h"
#include "engine/object/classmanager.h"
#include "engine/object/objectmodel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TypedCell {
    uint32_t value = 0;
    Engine::LoadBlockAllocator* blockDuringBody = nullptr;
};

void LoadTypedCell(void* object, BinaryStream* stream) {
    auto* cell = static_cast<TypedCell*>(object);
    cell->blockDuringBody = stream->GetLoadBlock();
    stream->ReadValue(cell->value);
}

Bytes CellRecord(uint32_t id, uint32_t value) {
    Bytes b;
    b.u32(id).u32(0x7E57C311u).u32(value);
    return b;
}

struct TypedReader {
    explicit TypedReader(const std::vector<uint8_t>& bytes) : source(bytes) {
        stream.Attach(&source, source.Size());
        stream.SetLoaderContext(&context);
    }
    ByteSource source;
    BinaryStream stream;
    DataLoader::Context context;
};

class ReadTypedObject : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Engine::ObjectModel::StartUp());
        ClassManager::Validate();
        LoadedObjectMap::Create();
    }
    void TearDown() override {
        LoadedObjectMap::Destroy();
        Engine::ObjectModel::ShutDown();
    }
};

TEST_F(ReadTypedObject, AnonymousObjectsAreNotEntered) {
    TypedReader reader(CellRecord(0, 7).data);
    TypedCell cell;
    EXPECT_TRUE(reader.stream.ReadTypedObject(&LoadTypedCell, &cell));
    EXPECT_EQ(cell.value, 7u);
    EXPECT_EQ(LoadedObjectMap::Get()->Count(), 0u);
}

TEST_F(ReadTypedObject, ArraysInOrderAndTheLastOfAnIDWins) {
    Bytes b;
    b.append(CellRecord(0x10, 1)).append(CellRecord(0x11, 2)).append(CellRecord(0x10, 3));
    TypedReader reader(b.data);
    TypedCell cells[3];
    for (TypedCell& cell : cells)
        ASSERT_TRUE(reader.stream.ReadTypedObject(&LoadTypedCell, &cell));
    EXPECT_EQ(cells[0].value, 1u);
    EXPECT_EQ(cells[1].value, 2u);
    EXPECT_EQ(cells[2].value, 3u);
    EXPECT_EQ(LoadedObjectMap::Get()->Find(0x10), &cells[2]);
    EXPECT_EQ(LoadedObjectMap::Get()->Find(0x11), &cells[1]);
}

TEST_F(ReadTypedObject, PointersByIDFindTheEmbeddedObject) {
    // One pointer read before the object (queued), one after (found at once).
    Bytes b;
    b.u8(BinaryStream::kTagByID).u32(0x20);
    b.append(CellRecord(0x20, 5));
    b.u8(BinaryStream::kTagByID).u32(0x20);
    TypedReader reader(b.data);
    ManagedObject* before = nullptr;
    ManagedObject* after = nullptr;
    TypedCell cell;
    ASSERT_TRUE(reader.stream.ReadObjectPtr(&before));
    ASSERT_TRUE(reader.stream.ReadTypedObject(&LoadTypedCell, &cell));
    ASSERT_TRUE(reader.stream.ReadObjectPtr(&after));
    EXPECT_EQ(static_cast<void*>(after), &cell);
    EXPECT_EQ(reader.context.ResolveLinks(), 1u);
    EXPECT_EQ(static_cast<void*>(before), &cell);
}

TEST_F(ReadTypedObject, TheLoadBlockIsSetAsideOnlyForFlaggedMembers) {
    Engine::LoadBlockAllocator block;
    ASSERT_TRUE(block.Init(64, 64, 64, 64, 64));
    const struct {
        uint32_t flags;
        bool aside;
    } cases[] = {{0, false}, {0x10000, true}, {0x20000, true}, {0x30000, true}, {0x0200020D, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        for (bool withBlock : {true, false}) {
            TypedReader reader(CellRecord(0x30, 9).data);
            reader.stream.SetLoadBlock(withBlock ? &block : nullptr);
            TypedCell cell;
            ASSERT_TRUE(reader.stream.ReadTypedObject(&LoadTypedCell, &cell, c.flags));
            EXPECT_EQ(cell.blockDuringBody, withBlock && !c.aside ? &block : nullptr);
            EXPECT_EQ(reader.stream.GetLoadBlock(), withBlock ? &block : nullptr);
        }
    }
}

TEST_F(ReadTypedObject, RecordsAcrossARefillAndTruncatedRecords) {
    // The identity words straddle the end of the first buffered window.
    Bytes b;
    b.data.assign(BinaryReadStream::kRefillBytes - 6, 0xAB);
    b.append(CellRecord(0x40, 11));
    TypedReader reader(b.data);
    std::vector<uint8_t> skip(BinaryReadStream::kRefillBytes - 6);
    ASSERT_TRUE(reader.stream.ReadFixed(skip.data(), uint32_t(skip.size())));
    TypedCell cell;
    ASSERT_TRUE(reader.stream.ReadTypedObject(&LoadTypedCell, &cell));
    EXPECT_EQ(cell.value, 11u);
    EXPECT_EQ(LoadedObjectMap::Get()->Find(0x40), &cell);

    const Bytes full = CellRecord(0x41, 12);
    for (size_t n = 0; n < full.data.size(); ++n) {
        SCOPED_TRACE(n);
        TypedReader shortReader(std::vector<uint8_t>(full.data.begin(), full.data.begin() + long(n)));
        TypedCell partial;
        shortReader.stream.ReadTypedObject(&LoadTypedCell, &partial);
        EXPECT_TRUE(shortReader.stream.Failed());
        EXPECT_EQ(LoadedObjectMap::Get()->Find(0x41), nullptr);
    }
}

} // namespace
