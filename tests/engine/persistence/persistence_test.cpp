#include "engine/object/objecttestclasses.h"
#include "engine/persistence/pathtestclasses.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/handlemanager.h"
#include "engine/object/initializer.h"
#include "engine/object/objectmanager.h"
#include "engine/object/objectmodel.h"
#include "engine/persistence/persistencemanager.h"
#include "engine/persistence/persistenceobject.h"
#include "engine/object/refcountedobject.h"

#include <gtest/gtest.h>

namespace {

class Persistence : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::ObjectModel::StartUp();
        RegisterTestClasses();
        PropertyPathNode::RegisterClass();
        PropertyPath::RegisterClass();
        RegisterPathTestClasses();
        PersistenceObject::RegisterClass();
        PersistenceManager::RegisterClass();
        RefCountedObject::RegisterClass();
        ClassManager::Validate();
        manager = PersistenceManager::Create();
    }
    void TearDown() override {
        PersistenceManager::Destroy();
        Engine::ObjectModel::ShutDown();
    }
    static PathLeaf* NewLeaf(ObjectID id, int32_t value) {
        auto* leaf = static_cast<PathLeaf*>(Engine::CreateInstance<PathLeaf>(id, nullptr));
        leaf->value = value;
        return leaf;
    }
    // Imposes value on the member that text names; the path's index.
    int32_t Impose(PathLeaf* leaf, const char* text, int32_t value) {
        const Handle handle(leaf);
        manager->Lock();
        PersistenceObject* entry = manager->FindOrCreate(handle.GetContainer(), true);
        const int32_t index =
            entry ? entry->AddValue(PropertyPath(text), {0, PropertyDescriptor::MakeTypeWord(kTypeS32)}, &value) : -1;
        if (entry)
            entry->Apply();
        manager->Unlock();
        return index;
    }

    PersistenceManager* manager = nullptr;
};

TEST_F(Persistence, ApplyToWithoutEntryDoesNothing) {
    PathLeaf* leaf = NewLeaf(0x3001, 5);
    PersistenceManager::ApplyTo(leaf);
    EXPECT_EQ(leaf->value, 5);
    EXPECT_EQ(manager->GetEntryCount(), 0u);
    Impose(NewLeaf(0x3002, 1), "value", 2);
    PersistenceManager::ApplyTo(leaf);
    EXPECT_EQ(leaf->value, 5);
    EXPECT_EQ(manager->GetEntryCount(), 1u);
    manager->Clear();
    Object::Delete(ObjectManager::Get()->FindObject(0x3002));
    Object::Delete(leaf);
}

TEST_F(Persistence, CaptureOnceRestoreAndReapplyAfterReload) {
    PathLeaf* leaf = NewLeaf(0x3001, 5);
    ASSERT_EQ(Impose(leaf, "value", 42), 0);
    EXPECT_EQ(leaf->value, 42);
    // An unresolvable path keeps its flag clear and is never restored.
    ASSERT_EQ(Impose(leaf, "nothing", 7), 1);
    const Handle handle(leaf);
    PersistenceObject* entry = manager->FindOrCreate(handle.GetContainer(), false);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->IsCaptured(0));
    EXPECT_FALSE(entry->IsCaptured(1));

    // Applying again writes without capturing again.
    leaf->value = 9;
    PersistenceManager::ApplyTo(leaf);
    EXPECT_EQ(leaf->value, 42);
    manager->RestoreAll();
    EXPECT_EQ(leaf->value, 5);

    // The object is unloaded and loaded again under its id: the imposed value returns.
    Object::Delete(leaf);
    PathLeaf* reloaded = NewLeaf(0x3001, 6);
    HandleManager::Get()->BindObjectByID(0x3001, reloaded);  // as the loader does
    EXPECT_EQ(handle.GetRaw(), reloaded);
    PersistenceManager::ApplyTo(reloaded);
    EXPECT_EQ(reloaded->value, 42);
    // Clear restores the prior value captured on the first application and drops every entry.
    manager->Clear();
    EXPECT_EQ(reloaded->value, 5);
    EXPECT_EQ(manager->GetEntryCount(), 0u);
    Object::Delete(reloaded);
}

TEST_F(Persistence, EntriesCopyWithTheirPathsAndValues) {
    PathLeaf* leaf = NewLeaf(0x3001, 5);
    Impose(leaf, "value", 42);
    const Handle handle(leaf);
    PersistenceObject* entry = manager->FindOrCreate(handle.GetContainer(), false);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(Engine::Initializer::PushContext(0, 0));
    auto* copy = static_cast<PersistenceObject*>(entry->Clone(nullptr));
    Engine::Initializer::PopContext();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetPathCount(), 1u);
    EXPECT_TRUE(copy->IsCaptured(0));
    leaf->value = 0;
    copy->Restore();
    EXPECT_EQ(leaf->value, 5);
    copy->Apply();
    EXPECT_EQ(leaf->value, 42);
    Object::Delete(copy);
    manager->Clear();
    Object::Delete(leaf);
}

TEST_F(Persistence, ReleaseListKeepsObjectsSharedAgainAndQueuesOnce) {
    auto* kept = static_cast<RefCountedObject*>(Engine::CreateInstance<RefCountedObject>(0, nullptr));
    auto* dropped = static_cast<RefCountedObject*>(Engine::CreateInstance<RefCountedObject>(0, nullptr));
    kept->AddReference();
    EXPECT_EQ(kept->ReleaseReference(), 0);
    kept->RequestRelease();
    kept->RequestRelease();
    dropped->RequestRelease();
    EXPECT_EQ(RefCountedObject::GetReleaseListSize(), 2u);
    // A new user within the frame keeps it alive.
    kept->AddReference();
    RefCountedObject::ProcessReleaseList();
    EXPECT_EQ(RefCountedObject::GetReleaseListSize(), 0u);
    EXPECT_FALSE(kept->IsQueued());
    EXPECT_EQ(kept->ReleaseReference(), 0);
    kept->RequestRelease();
    EXPECT_TRUE(kept->IsQueued());
    RefCountedObject::DestroyReleaseList();
    EXPECT_EQ(RefCountedObject::GetReleaseListSize(), 0u);
}

} // namespace
