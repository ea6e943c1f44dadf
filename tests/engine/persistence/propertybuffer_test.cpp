#include "engine/persistence/pathtestclasses.h"
#include "engine/object/objecttestclasses.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/objectmodel.h"
#include "engine/persistence/propertybuffer.h"
#include "engine/persistence/propertypath.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class BufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::ObjectModel::StartUp();
        RegisterTestClasses();
        RegisterPathTestClasses();
        ClassManager::Validate();
        buffer = PropertyBuffer::Create();
        ASSERT_TRUE(buffer->Init());
        leaf = NewLeaf(5);
    }
    void TearDown() override {
        buffer->Shutdown();
        PropertyBuffer::Destroy();
        for (PathLeaf* l : leaves)
            Object::Delete(l);
        Engine::ObjectModel::ShutDown();
    }
    PathLeaf* NewLeaf(int32_t value) {
        auto* l = static_cast<PathLeaf*>(Engine::CreateInstance<PathLeaf>(0, nullptr));
        l->value = value;
        leaves.push_back(l);
        return l;
    }
    static const PropertyDescriptor* Prop(const char* name) {
        return ClassDescriptor::FindProperty(PathLeaf::GetStaticClassDescriptor(), PathIds::Get(name));
    }
    PropertyBufferEntry* Acquire(PathLeaf* object, const char* name, int32_t index = -1, bool immediate = false,
                                 ManagedObject* owner = nullptr) {
        const PropertyDescriptor* d = Prop(name);
        return buffer->AcquireEntry(owner, PropertyAccessor(object, d), d->GetTypeInfo(), index, immediate);
    }
    void Frame() {
        buffer->BeginSync();
        buffer->Sync();
        buffer->EndSync();
    }

    PropertyBuffer* buffer = nullptr;
    PathLeaf* leaf = nullptr;
    std::vector<PathLeaf*> leaves;
};

TEST_F(BufferTest, SameEntryForTheSameValue) {
    PropertyBufferEntry* value = Acquire(leaf, "value");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(Acquire(leaf, "value"), value);
    EXPECT_NE(Acquire(leaf, "value", -1, true), value);
    PropertyBufferEntry* first = Acquire(leaf, "numbers", 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Acquire(leaf, "numbers", 1), first);
    EXPECT_NE(Acquire(leaf, "numbers", 2), first);
    EXPECT_NE(Acquire(NewLeaf(1), "value"), value);
    EXPECT_EQ(buffer->GetGroupCount(), 2u);
    EXPECT_EQ(buffer->GetPendingCount(), 5u);
}

TEST_F(BufferTest, FrameScript) {
    PropertyBufferEntry* entry = Acquire(leaf, "value");
    ASSERT_NE(entry, nullptr);
    entry->users.fetch_add(1);

    // Nothing buffered yet: a read leaves the destination alone.
    int32_t out = -1;
    buffer->Read(entry, &out);
    EXPECT_EQ(out, -1);
    // A snapshot asked for now is filled by the next Sync.
    buffer->RequestSnapshot(entry);
    buffer->ReadSnapshot(entry, &out);
    EXPECT_EQ(out, -1);

    // A write outside the synchronisation point waits for Sync.
    const int32_t written = 42;
    buffer->Write(entry, &written);
    EXPECT_EQ(leaf->value, 5);
    buffer->Read(entry, &out);
    EXPECT_EQ(out, 42);
    Frame();
    EXPECT_EQ(leaf->value, 42);
    buffer->Read(entry, &out);
    EXPECT_EQ(out, 42);
    buffer->ReadSnapshot(entry, &out);
    EXPECT_EQ(out, 5);  // taken before the pending write went out

    // Snapshot edited through commit, applied at the next frame.
    buffer->RequestSnapshot(entry);
    buffer->CommitSnapshot(entry);
    leaf->value = 8;
    Frame();
    EXPECT_EQ(leaf->value, 42);

    // A write while the point is open goes straight through.
    buffer->BeginSync();
    const int32_t direct = 77;
    buffer->Write(entry, &direct);
    EXPECT_EQ(leaf->value, 77);
    buffer->EndSync();

    // Immediate entries capture the saved value on first sight and write through.
    leaf->numbers[0] = 3;
    PropertyBufferEntry* immediate = Acquire(leaf, "numbers", 0, true);
    ASSERT_NE(immediate, nullptr);
    immediate->users.fetch_add(1);
    const int32_t nine = 9;
    buffer->Write(immediate, &nine);
    EXPECT_EQ(leaf->numbers[0], 9);

    // Flush restores every touched value and empties the groups.
    buffer->Flush();
    EXPECT_EQ(leaf->value, 5);
    EXPECT_EQ(leaf->numbers[0], 3);
    EXPECT_EQ(buffer->GetGroupCount(), 0u);
    // Entries still used stay pending until their users let go.
    EXPECT_EQ(buffer->GetPendingCount(), 2u);
    entry->users.fetch_sub(1);
    immediate->users.fetch_sub(1);
    buffer->ReleaseUnused();
    EXPECT_EQ(buffer->GetPendingCount(), 0u);
    EXPECT_EQ(buffer->GetFreeEntryCount(), PropertyBuffer::kPoolCapacity);
    EXPECT_EQ(buffer->GetFreeGroupCount(), PropertyBuffer::kPoolCapacity);
}

TEST_F(BufferTest, UnusedEntriesLeaveAtSyncAndReturnWithTheirGroup) {
    PropertyBufferEntry* kept = Acquire(leaf, "value");
    PropertyBufferEntry* dropped = Acquire(leaf, "mask");
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(dropped, nullptr);
    kept->users.fetch_add(1);
    Frame();
    EXPECT_EQ(buffer->GetPendingCount(), 1u);
    EXPECT_EQ(dropped->flags & PropertyBufferEntry::kPending, 0u);
    // Still in its group: not back in the pool until the group goes.
    EXPECT_EQ(buffer->GetFreeEntryCount(), PropertyBuffer::kPoolCapacity - 2);
    // Acquiring it again puts it back on the pending list.
    EXPECT_EQ(Acquire(leaf, "mask"), dropped);
    EXPECT_EQ(buffer->GetPendingCount(), 2u);
    kept->users.fetch_sub(1);
    buffer->Flush();
    buffer->ReleaseUnused();
    EXPECT_EQ(buffer->GetFreeEntryCount(), PropertyBuffer::kPoolCapacity);
}

TEST_F(BufferTest, OwnerDeathDropsTheGroupWithoutTouchingTheObject) {
    auto* owner = static_cast<PathLeaf*>(Engine::CreateInstance<PathLeaf>(0, nullptr));
    PropertyBufferEntry* entry = Acquire(leaf, "value", -1, false, owner);
    ASSERT_NE(entry, nullptr);
    const int32_t written = 11;
    buffer->Write(entry, &written);
    Object::Delete(owner);
    Frame();
    EXPECT_EQ(leaf->value, 5);
    EXPECT_EQ(buffer->GetGroupCount(), 0u);
    EXPECT_EQ(buffer->GetPendingCount(), 0u);
    EXPECT_EQ(buffer->GetFreeEntryCount(), PropertyBuffer::kPoolCapacity);
}

TEST_F(BufferTest, ExhaustedPoolsGiveNull) {
    // 1250 objects x 4 values fill the entry pool.
    for (uint32_t i = 0; i < PropertyBuffer::kPoolCapacity / 4; ++i) {
        PathLeaf* l = NewLeaf(int32_t(i));
        ASSERT_NE(Acquire(l, "value"), nullptr);
        ASSERT_NE(Acquire(l, "mask"), nullptr);
        ASSERT_NE(Acquire(l, "wide"), nullptr);
        ASSERT_NE(Acquire(l, "numbers", 0), nullptr);
    }
    const uint32_t groups = buffer->GetGroupCount();
    EXPECT_EQ(Acquire(NewLeaf(1), "value"), nullptr);
    EXPECT_EQ(buffer->GetGroupCount(), groups);  // the refusal took nothing
    buffer->Flush();
    buffer->ReleaseUnused();
    EXPECT_EQ(buffer->GetFreeEntryCount(), PropertyBuffer::kPoolCapacity);

    // 5000 objects fill the group pool.
    for (uint32_t i = 0; i < PropertyBuffer::kPoolCapacity; ++i)
        ASSERT_NE(Acquire(NewLeaf(1), "value"), nullptr);
    EXPECT_EQ(Acquire(NewLeaf(1), "value"), nullptr);
}

TEST_F(BufferTest, TaskThreadsShareEntriesUnderTheLock) {
    for (uint32_t threads : {1u, 2u, 4u}) {
        SCOPED_TRACE(threads);
        std::vector<PathLeaf*> objects;
        for (uint32_t i = 0; i < 8; ++i)
            objects.push_back(NewLeaf(int32_t(i)));
        std::vector<std::thread> workers;
        for (uint32_t t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                for (uint32_t round = 0; round < 200; ++round) {
                    PathLeaf* object = objects[(t + round) % objects.size()];
                    PropertyBufferEntry* entry = Acquire(object, "value");
                    if (!entry)
                        continue;
                    const int32_t value = 1000 + int32_t(t);
                    buffer->Write(entry, &value);
                    int32_t read = 0;
                    buffer->Read(entry, &read);
                }
            });
        }
        for (std::thread& worker : workers)
            worker.join();
        Frame();
        for (PathLeaf* object : objects)
            EXPECT_GE(object->value, 1000);
        buffer->Flush();
        buffer->ReleaseUnused();
        for (uint32_t i = 0; i < objects.size(); ++i)
            EXPECT_EQ(objects[i]->value, int32_t(i));
        EXPECT_EQ(buffer->GetFreeEntryCount(), PropertyBuffer::kPoolCapacity);
    }
}

} // namespace
