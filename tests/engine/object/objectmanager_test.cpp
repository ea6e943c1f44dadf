#include "engine/object/objecttestclasses.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/handle.h"
#include "engine/object/handlemanager.h"
#include "engine/object/objectmanager.h"

#include <gtest/gtest.h>

namespace {

class Objects : public ::testing::Test {
protected:
    void SetUp() override {
        StartTestObjectModel();
        objects = ObjectManager::Get();
    }
    void TearDown() override { StopTestObjectModel(); }
    ObjectManager* objects = nullptr;
};

TEST_F(Objects, FoundByIdWhileConstructedAndAfterRegistration) {
    EXPECT_EQ(objects->FindObject(0), nullptr);
    Probe::s_lookupID = 7000;
    Probe* probe = static_cast<Probe*>(Engine::CreateInstance<Probe>(7000, nullptr));
    EXPECT_EQ(Probe::s_foundDuringConstruction, probe);
    EXPECT_EQ(objects->GetNewObjectCount(), 0u);
    EXPECT_EQ(objects->FindObject(7000), probe);
    EXPECT_TRUE(probe->IsRegistered());
    EXPECT_EQ(probe->GetObjectID(), 7000u);

    // A second object under the same id leaves the first in place.
    Node* other = static_cast<Node*>(Engine::CreateInstance<Node>(0, nullptr));
    objects->RegisterID(other, 7000);
    EXPECT_EQ(objects->FindObject(7000), probe);
    EXPECT_FALSE(other->IsRegistered());
    EXPECT_EQ(objects->GetObjectID(other), 0u);

    EXPECT_EQ(objects->UnregisterObject(probe), 7000u);
    EXPECT_FALSE(probe->IsRegistered());
    EXPECT_EQ(objects->FindObject(7000), nullptr);
    Object::Delete(probe);
    Object::Delete(other);
}

// An object registered again under another id answers only to the new one, and
// no id it ever had finds it once it is gone: with or without a container.
TEST_F(Objects, AnObjectAnswersToOneIdAndNoneOnceItIsGone) {
    struct Case {
        const char* what;
        bool container;
    };
    for (const Case& c : {Case{"registered only", false}, Case{"bound to a container", true}}) {
        SCOPED_TRACE(c.what);
        Node* node = static_cast<Node*>(Engine::CreateInstance<Node>(7100, nullptr));
        ASSERT_EQ(objects->FindObject(7100), node);
        Handle handle;
        if (c.container) {
            handle.Acquire(7100, nullptr);
            ASSERT_EQ(handle.GetRaw(), node);
        }
        objects->RegisterID(node, 7101);
        EXPECT_EQ(objects->FindObject(7101), node);
        if (!c.container) {
            EXPECT_EQ(objects->FindObject(7100), nullptr) << "the old id still names the object";
        }
        Object::Delete(node);
        for (ObjectID id : {ObjectID(7100), ObjectID(7101)})
            EXPECT_EQ(objects->FindObject(id), nullptr) << id << " outlived its object";
        handle.Release();
        HandleManager::Get()->FlushAll();
        for (ObjectID id : {ObjectID(7100), ObjectID(7101)})
            EXPECT_EQ(objects->FindObject(id), nullptr) << id << " came back with the container";
    }
}

TEST_F(Objects, AssignedIdsAreGeneratedAndNeverPersistent) {
    Node* node = static_cast<Node*>(Engine::CreateInstance<Node>(0, nullptr));
    EXPECT_EQ(objects->GetObjectID(node), 0u);
    const ObjectID id = objects->FindObjectID(node, true, true);
    EXPECT_EQ(id, ObjectManager::kGeneratedFirst + 1);
    EXPECT_EQ(objects->FindObject(id), node);
    EXPECT_EQ(objects->FindObjectID(node, true, true), id);
    Object::Delete(node);

    struct Case {
        ObjectID id, persistent, orFallback;
    };
    const Case cases[] = {
        {0, 0, 0},
        {5, 5, 5},
        {0xF0000000u, 0, 99},
        {0xF7FFFFFFu, 0, 99},
        {0xF8000000u, 0xF8000000u, 0xF8000000u},
        {0xEFFFFFFFu, 0xEFFFFFFFu, 0xEFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ObjectManager::PersistentID(c.id), c.persistent);
        EXPECT_EQ(ObjectManager::PersistentIDOr(c.id, 99), c.orFallback);
    }
}

TEST_F(Objects, HandOverWithTheHandleManagerKeepsTheObjectFoundById) {
    Dog* dog = static_cast<Dog*>(Engine::CreateInstance<Dog>(7100, nullptr));
    uint32_t counts[64];
    auto countInMaps = [&] {
        objects->CountObjectsByClass(counts, 64);
        return counts[Dog::s_classDescriptor.classIndex];
    };
    EXPECT_EQ(objects->FindObject(7100), dog);
    EXPECT_EQ(countInMaps(), 1u);

    Handle h(dog);
    EXPECT_EQ(h.GetObjectID(), 7100u);
    EXPECT_EQ(objects->FindObject(7100), dog);
    EXPECT_EQ(objects->GetObjectID(dog), 7100u);
    EXPECT_EQ(countInMaps(), 0u);  // the container holds the id now
    EXPECT_TRUE(dog->IsRegistered());

    h.Release();
    EXPECT_FALSE(dog->HasHandleContainer());
    EXPECT_EQ(objects->FindObject(7100), dog);
    EXPECT_EQ(countInMaps(), 1u);

    SmallArray<ManagedObject*> animals;
    objects->CollectObjectsOfClass(Animal::kClassID, &animals);
    ASSERT_EQ(animals.GetSize(), 1u);
    EXPECT_EQ(animals[0], dog);
    Object::Delete(dog);
    EXPECT_EQ(objects->FindObject(7100), nullptr);
    EXPECT_EQ(countInMaps(), 0u);
}

TEST_F(Objects, SwitchedOffManagementFindsAndRegistersNothing) {
    Dog* dog = static_cast<Dog*>(Engine::CreateInstance<Dog>(7200, nullptr));
    objects->SetManagement(false);
    EXPECT_EQ(objects->FindObject(7200), nullptr);
    EXPECT_EQ(objects->GetObjectID(dog), 0u);
    objects->SetManagement(true);
    EXPECT_EQ(objects->FindObject(7200), dog);
    Object::Delete(dog);
}

} // namespace
