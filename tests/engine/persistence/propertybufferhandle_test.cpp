#include "engine/persistence/pathtestclasses.h"
#include "engine/object/objecttestclasses.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/objectmodel.h"
#include "engine/object/propertybufferhandle.h"
#include "engine/persistence/propertybuffer.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class BufferHandleTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::ObjectModel::StartUp();
        RegisterTestClasses();
        RegisterPathTestClasses();
        ClassManager::Validate();
        buffer = PropertyBuffer::Create();
        ASSERT_TRUE(buffer->Init());
        leaf = static_cast<PathLeaf*>(Engine::CreateInstance<PathLeaf>(0, nullptr));
        leaf->value = 5;
    }
    void TearDown() override {
        buffer->Shutdown();
        PropertyBuffer::Destroy();
        Object::Delete(leaf);
        Engine::ObjectModel::ShutDown();
    }
    void Frame() {
        buffer->BeginSync();
        buffer->Sync();
        buffer->EndSync();
    }
    PropertyBuffer* buffer = nullptr;
    PathLeaf* leaf = nullptr;
};

TEST_F(BufferHandleTest, CountsFollowStrongAndWeakHolders) {
    const uint32_t value = PathIds::Get("value");
    PropertyBufferHandle strong;
    strong.Bind(leaf, leaf, value, -1, false, false);
    ASSERT_TRUE(strong.IsValid());
    PropertyBufferHandle weak;
    weak.Bind(leaf, leaf, value, -1, true, false);
    ASSERT_EQ(weak.GetEntry(), strong.GetEntry());
    EXPECT_FALSE(weak == strong); // same entry, other weak flag
    EXPECT_EQ(strong.GetHandleCount(), 2u);
    EXPECT_EQ(strong.GetStrongCount(), 1u);
    {
        PropertyBufferHandle copy(strong);
        EXPECT_TRUE(copy == strong);
        PropertyBufferHandle assigned;
        assigned = weak;
        EXPECT_EQ(strong.GetHandleCount(), 4u);
        EXPECT_EQ(strong.GetStrongCount(), 2u);
        assigned = copy; // releases the weak unit first
        EXPECT_EQ(strong.GetHandleCount(), 4u);
        EXPECT_EQ(strong.GetStrongCount(), 3u);
    }
    EXPECT_EQ(strong.GetHandleCount(), 2u);
    EXPECT_EQ(strong.GetStrongCount(), 1u);
    weak.Release();
    EXPECT_EQ(strong.GetHandleCount(), 1u);
    EXPECT_EQ(strong.GetStrongCount(), 1u);

    // A direct entry is another entry.
    PropertyBufferHandle direct;
    direct.Bind(leaf, leaf, value, -1, false, true);
    EXPECT_NE(direct.GetEntry(), strong.GetEntry());
}

TEST_F(BufferHandleTest, UnknownPropertyGivesAnEmptyHandle) {
    PropertyBufferHandle handle;
    handle.Bind(leaf, leaf, 0x12345u, -1, false, false);
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(handle.GetEntry(), nullptr);
    handle.Release();
    handle.BindInClass(leaf, leaf, 0x777u, PathIds::Get("value"), -1, false, false);
    EXPECT_FALSE(handle.IsValid());
    handle.BindInClass(leaf, leaf, PathLeaf::kClassID, PathIds::Get("value"), -1, false, false);
    EXPECT_TRUE(handle.IsValid());
}

TEST_F(BufferHandleTest, ForwardsWritesReadsAndSnapshots) {
    PropertyBufferHandle handle;
    handle.Bind(leaf, leaf, PathIds::Get("value"), -1, false, false);
    ASSERT_TRUE(handle.IsValid());
    EXPECT_FALSE(handle.HasValue());
    handle.TakeSnapshot();
    const int32_t written = 42;
    handle.Write(&written);
    EXPECT_TRUE(handle.IsWritten());
    EXPECT_EQ(leaf->value, 5);
    Frame();
    EXPECT_EQ(leaf->value, 42);
    EXPECT_TRUE(handle.HasValue());
    EXPECT_TRUE(handle.HasSnapshot());
    int32_t out = 0;
    handle.ReadSnapshot(&out);
    EXPECT_EQ(out, 5);
    handle.Read(&out);
    EXPECT_EQ(out, 42);
    handle.RestoreSnapshot();
    Frame();
    EXPECT_EQ(leaf->value, 5);
}

TEST_F(BufferHandleTest, OneCallSetterLeavesTheCountsAsTheyWere) {
    const uint32_t value = PathIds::Get("value");
    PropertyBufferHandle holder;
    holder.Bind(leaf, leaf, value, -1, true, false);
    const int32_t written = 9;
    SetPropertyBufferValue(&written, leaf, leaf, value, -1);
    EXPECT_EQ(holder.GetHandleCount(), 1u);
    EXPECT_EQ(holder.GetStrongCount(), 0u);
    Frame();
    EXPECT_EQ(leaf->value, 9);
    SetPropertyBufferValue(&written, leaf, leaf, 0x9999u, -1); // unknown id: nothing
}

TEST_F(BufferHandleTest, HandlesCopiedAndReleasedOnManyThreads) {
    PropertyBufferHandle handle;
    handle.Bind(leaf, leaf, PathIds::Get("value"), -1, false, false);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&handle, t] {
            for (int i = 0; i < 2000; ++i) {
                PropertyBufferHandle copy(handle);
                PropertyBufferHandle weak;
                weak.Bind(nullptr, nullptr, 0, -1, (t & 1) != 0, false);
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(handle.GetHandleCount(), 1u);
    EXPECT_EQ(handle.GetStrongCount(), 1u);
}

} // namespace
