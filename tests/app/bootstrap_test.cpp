#include "app/bootstrap.h"
#include "app/drevikevent.h"

#include "engine/object/classmanager.h"
#include "engine/object/initializer.h"
#include "engine/object/objectmanager.h"
#include "engine/object/objectmodel.h"
#include "kestle/file/binaryreadstream.h"
#include "support/bytesource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class BootstrapAndMessages : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Engine::ObjectModel::StartUp());
        Bootstrap::RegisterClass();
        DrevikEvent::RegisterClass();
        DrevikPingEvent::RegisterClass();
        DrevikNameChangedEvent::RegisterClass();
        ClassManager::Validate();
    }
    void TearDown() override { Engine::ObjectModel::ShutDown(); }
};

TEST_F(BootstrapAndMessages, BootstrapByClassIdAndById) {
    EXPECT_EQ(Bootstrap::kClassID, Crc32::HashString("Bootstrap"));
    const uint32_t before = ObjectManager::Get()->GetNewObjectCount();
    Object* object = ClassManager::CreateObject(Bootstrap::kClassID, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetClassID(), Bootstrap::kClassID);
    EXPECT_EQ(ObjectManager::Get()->GetNewObjectCount(), before) << "id 0 leaves the object manager alone";
    Object* withId = Bootstrap::Create(1234, nullptr);
    ASSERT_NE(withId, nullptr);
    EXPECT_EQ(ObjectManager::Get()->GetNewObjectCount(), before + 1);
    alignas(Bootstrap) unsigned char storage[sizeof(Bootstrap)];
    Object* placed = Bootstrap::Create(0, storage);
    EXPECT_EQ(static_cast<void*>(placed), static_cast<void*>(storage));
    placed->~Object();
    // Serialising and loading read and write nothing.
    ByteSource source(std::vector<uint8_t>{1, 2, 3, 4});
    BinaryReadStream stream;
    stream.Attach(&source, source.Size());
    object->LoadBinary(&stream);
    EXPECT_EQ(stream.Remaining(), 4u);
    // A clone inside a context is recorded for remapping.
    ASSERT_TRUE(Engine::Initializer::PushContext(0, 0));
    Object* copy = object->Clone(nullptr);
    ASSERT_NE(copy, nullptr);
    Engine::InitializerContext* context = Engine::Initializer::GetCurrentContext();
    context->SortPairs();
    EXPECT_EQ(context->FindCopy(object), copy);
    Engine::Initializer::PopContext();
    Object::Delete(copy);
    Object::Delete(object);
    Object::Delete(withId);
}

TEST_F(BootstrapAndMessages, NameChangedMessageLoadsAndClones) {
    EXPECT_EQ(ClassManager::FindClass(DrevikPingEvent::kClassID)->baseClassID, Object::kClassID);
    // int32 id, then a 32-bit length and the text with its NUL.
    const std::vector<uint8_t> golden = {0x39, 0x30, 0, 0, 5, 0, 0, 0, 'g', 'a', 't', 'e', 's', 0};
    for (size_t cut = 0; cut <= golden.size(); ++cut) {
        SCOPED_TRACE(cut);
        DrevikNameChangedEvent event;
        event.ObjectID = 7;
        event.ObjectName.Assign("before");
        ByteSource source(std::vector<uint8_t>(golden.begin(), golden.begin() + long(cut)));
        BinaryReadStream stream;
        stream.Attach(&source, source.Size());
        event.LoadBinary(&stream);
        if (cut == golden.size()) {
            EXPECT_FALSE(stream.Failed());
            EXPECT_EQ(event.ObjectID, 12345u);
            EXPECT_STREQ(event.ObjectName.CStr(), "gates");
            auto* copy = static_cast<DrevikNameChangedEvent*>(event.Clone(nullptr));
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->ObjectID, 12345u);
            EXPECT_STREQ(copy->ObjectName.CStr(), "gates");
            Object::Delete(copy);
        } else {
            EXPECT_EQ(event.ObjectID, 7u) << "a cut record changes nothing";
            EXPECT_STREQ(event.ObjectName.CStr(), "before");
        }
    }
}

} // namespace
