#include "engine/object/objecttestclasses.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/archive/dataloader.h"
#include "engine/object/handle.h"
#include "engine/fastload/loading.h"
#include "engine/fastload/objectio.h"
#include "engine/serialization/objectlinkqueue.h"
#include "engine/object/objectmanager.h"
#include "engine/object/objectmodel.h"
#include "engine/serialization/objectserializer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

// A serializable object with a plain member and a handle.
class IoTarget : public ManagedObject {
    KV_REFLECTED_CLASS(IoTarget)
public:
    uint32_t value = 0;
    Handle link;
    void Serialize(ObjectSerializer* s) override {
        s->SetCurrentObject(this);
        if (!s->IsReading())
            s->BeginObject(s_classDescriptor.name, nullptr, kClassID, 0, 0);
        const int32_t header = s->GetHeaderState();
        s->SetHeaderState(0);
        ManagedObject::Serialize(s);
        s->SetHeaderState(header);
        s->SetCurrentObject(this);
        for (uint32_t i = 0; i < s_classDescriptor.propertyCount; ++i)
            s->MemberProperty(this, &s_classDescriptor.properties[i]);
        s->EndObject();
    }
};

namespace {
PropertyDescriptor g_ioProperties[2];
}

constinit ClassDescriptor IoTarget::s_classDescriptor =
    Engine::DescribeClass<IoTarget>("IoTarget", ManagedObject::kClassID, 0, g_ioProperties, 2);

void IoTarget::RegisterClass() {
    const IoTarget p;
    auto offset = [&](const void* m) {
        return uint32_t(static_cast<const char*>(m) - reinterpret_cast<const char*>(&p));
    };
    g_ioProperties[0] = {PropertyDescriptor::kSaved, Crc32::HashString("value"), 0,
                         PropertyDescriptor::MakeTypeWord(kTypeU32), PropertyDescriptor::MakeLocation(offset(&p.value)),
                         nullptr, nullptr, 0};
    g_ioProperties[1] = {PropertyDescriptor::kSaved, Crc32::HashString("link"), 0,
                         PropertyDescriptor::MakeTypeWord(kTypeHandle),
                         PropertyDescriptor::MakeLocation(offset(&p.link)), nullptr, nullptr, 0};
    g_ioProperties[0].Prepare();
    g_ioProperties[1].Prepare();
    ClassManager::RegisterClass(&s_classDescriptor);
}

namespace {

class LoadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::ObjectModel::StartUp();
        RegisterTestClasses();
        IoTarget::RegisterClass();
        ClassManager::Validate();
        ObjectLinkQueue::Create();
        DataLoader::Create();
        Loading::ResetLoadGroups();
    }
    void TearDown() override {
        Loading::ResetLoadGroups();
        Loading::SetMessageBoxSuppression(false);
        DataLoader::Destroy();
        ObjectLinkQueue::Destroy();
        Engine::ObjectModel::ShutDown();
    }
};

TEST_F(LoadingTest, LoadGroupsNestWithReuse) {
    EXPECT_FALSE(Loading::WasLoadGroupOpened());
    Loading::CloseLoadGroup();  // nesting 0: nothing
    EXPECT_EQ(Loading::GetCurrentLoadGroup(), -1);
    char name[16];
    Loading::FormatGroupName("World", name, sizeof(name));
    EXPECT_STREQ(name, "WorldPC");

    const int32_t first = Loading::OpenLoadGroup("PC", 1, true);
    EXPECT_NE(first, -1);
    EXPECT_EQ(Loading::OpenLoadGroup("PC", 1, true), first);
    EXPECT_EQ(DataLoader::Get()->GetOpenGroupCount(), 1u);
    // Without reuse: a group of its own; current group and nesting untouched.
    const int32_t own = Loading::OpenLoadGroup("Other", 0, false);
    EXPECT_NE(own, first);
    EXPECT_EQ(Loading::GetCurrentLoadGroup(), first);
    EXPECT_EQ(Loading::GetNesting(), 2u);
    Loading::CloseLoadGroup();
    EXPECT_TRUE(Loading::IsLoadGroupOpen());
    EXPECT_EQ(Loading::GetCurrentLoadGroup(), first);
    Loading::CloseLoadGroup();
    EXPECT_EQ(Loading::GetCurrentLoadGroup(), -1);
    EXPECT_EQ(DataLoader::Get()->GetOpenGroupCount(), 1u);  // only the one without reuse
    EXPECT_TRUE(Loading::WasLoadGroupOpened());
    EXPECT_EQ(Loading::GetDefaultLoadArgument(), -1);
    EXPECT_EQ(Loading::GetThirdLoadDefault(), -1);
}

TEST_F(LoadingTest, PerThreadTextsAndDebugNames) {
    Loading::SetCurrentLoadName(std::string(600, 'x').c_str());
    EXPECT_EQ(std::string(Loading::GetCurrentLoadName()).size(), 511u);
    std::string other = "unset";
    std::thread([&] { other = Loading::GetCurrentLoadName(); }).join();
    EXPECT_EQ(other, "");

    EXPECT_STREQ(Loading::GetObjectDebugName(nullptr, nullptr, 2, 255), "Class 0x00000002, 0x000000FF");
    EXPECT_EQ(std::string(Loading::GetObjectDebugName(nullptr, nullptr, 2, 255)).size(), 28u);
    EXPECT_STREQ(Loading::GetObjectDebugName(nullptr, IoTarget::GetStaticClassDescriptor(), 0, 0xAB),
                 "IoTarget_0x000000AB");
    EXPECT_STREQ(Loading::GetObjectDebugName("given", nullptr, 0, 0), "given");
    EXPECT_EQ(std::string(Loading::GetObjectDebugName(std::string(300, 'n').c_str(), nullptr, 0, 0)).size(), 255u);
}

TEST_F(LoadingTest, MessageBoxSuppressionAndHeadlessAnswers) {
    Loading::SetMessageBoxSuppression(true);
    for (int32_t kind = 0; kind < 6; ++kind)
        EXPECT_EQ(Loading::ShowMessageBox("text", "caption", kind), Loading::kAnswerNo);
    // Headless answers: OK 1, Cancel 2, No 7 (kinds 0-4, then an unknown kind).
    const int32_t answers[] = {1, 2, 7, 2, 2, 1};
    for (int32_t kind = 0; kind < 6; ++kind)
        EXPECT_EQ(Loading::HeadlessAnswer(kind), answers[kind]) << kind;
}

TEST_F(LoadingTest, PathCharacterTests) {
    EXPECT_TRUE(Loading::IsIdentifierChar('_'));
    EXPECT_FALSE(Loading::IsIdentifierChar('.'));
    EXPECT_STREQ(Loading::SkipBlanks(" \t x"), "x");
    EXPECT_TRUE(Loading::IsAllDigits(""));
    EXPECT_TRUE(Loading::IsAllDigits("0123"));
    EXPECT_FALSE(Loading::IsAllDigits("12a"));
    char buffer[4];
    EXPECT_EQ(Loading::CopyIdentifier("abcdef.g", buffer, sizeof(buffer)), 3u);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(Loading::CopyIdentifier("a.b", buffer, sizeof(buffer)), 1u);
    EXPECT_STREQ(buffer, "a");
}

TEST_F(LoadingTest, SaveToBufferAndLoadBack) {
    auto* pointee = static_cast<IoTarget*>(Engine::CreateInstance<IoTarget>(0x4100, nullptr));
    auto* root = static_cast<IoTarget*>(Engine::CreateInstance<IoTarget>(0x4000, nullptr));
    root->value = 77;
    root->link.Acquire(0x4100, nullptr);
    BigArray<uint8_t> bytes;
    ASSERT_TRUE(ObjectIO::SaveObjectToStream(root, &bytes, nullptr));
    ASSERT_GT(bytes.GetSize(), 0u);
    uint32_t requests = 0, late = 0;
    ObjectLinkQueue::Get()->GetRequestCounts(&requests, &late);
    EXPECT_EQ(requests, 0u);  // the handle's id is stored, nothing queued
    Object::Delete(root);

    Object* loaded = ObjectIO::LoadObjectFromBuffer(bytes.GetData(), bytes.GetSize());
    ASSERT_NE(loaded, nullptr);
    auto* copy = static_cast<IoTarget*>(loaded);
    EXPECT_EQ(copy->value, 77u);
    EXPECT_EQ(copy->link.GetObjectID(), 0x4100u);
    Object::Delete(loaded);

    // Bad buffers give null.
    EXPECT_EQ(ObjectIO::LoadObjectFromBuffer(bytes.GetData(), 3), nullptr);
    EXPECT_EQ(ObjectIO::LoadObjectByID(0x9999, false), nullptr);
    Object::Delete(pointee);
}

} // namespace

namespace {

TEST_F(LoadingTest, EngineLoadingReadsTheRequestedObjectThroughTheDataLoader) {
    auto* root = static_cast<IoTarget*>(Engine::CreateInstance<IoTarget>(0x4200, nullptr));
    root->value = 91;
    BigArray<uint8_t> bytes;
    ASSERT_TRUE(ObjectIO::SaveObjectToStream(root, &bytes, nullptr));
    Object::Delete(root);
    ASSERT_EQ(ObjectManager::Get()->FindObject(0x4200), nullptr);

    // Nothing under the id.
    EXPECT_EQ(Engine::Loading(0x4299, 0, 0, 0, nullptr, 0), nullptr);

    ASSERT_TRUE(DataLoader::Get()->SetData(0x4200, bytes.GetData(), bytes.GetSize()));
    Object* loaded = Engine::Loading(0x4200, 1, 2, 3, nullptr, 1);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(static_cast<IoTarget*>(loaded)->value, 91u);
    EXPECT_EQ(ObjectManager::Get()->FindObject(0x4200), loaded);
    Object::Delete(loaded);

    // A stream cut short loads nothing and leaves nothing registered under the id.
    for (uint32_t cut : {bytes.GetSize() / 2, bytes.GetSize() - 1}) {
        SCOPED_TRACE(cut);
        ASSERT_TRUE(DataLoader::Get()->SetData(0x4200, bytes.GetData(), cut));
        EXPECT_EQ(ObjectIO::LoadObjectByID(0x4200, true), nullptr);
        EXPECT_EQ(ObjectManager::Get()->FindObject(0x4200), nullptr);
    }
}

} // namespace

namespace {

TEST_F(LoadingTest, DebugSaveWritesTheObjectThroughTheLinkQueue) {
    auto* object = static_cast<IoTarget*>(Engine::CreateInstance<IoTarget>(0x4300, nullptr));
    object->value = 5;
    const uint32_t before = DataLoader::Get()->GetWriteOutCount();
    EXPECT_EQ(ObjectManager::Get()->DebugSaveObject(object), 0x4300u);
    EXPECT_GT(DataLoader::Get()->GetWriteOutCount(), before) << "one written stream per object";
    EXPECT_EQ(ObjectManager::Get()->DebugSaveObject(nullptr), 0u);
    Object::Delete(object);
}

} // namespace
