#include "engine/object/objecttestclasses.h"

#include "engine/object/classfactory.h"
#include "engine/object/handle.h"
#include "engine/object/handlemanager.h"
#include "engine/object/objectfault.h"
#include "engine/object/objectmanager.h"
#include "engine/object/propertydescriptor.h"
#include "kestle/thread/threadlocal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_faults;
void RecordFault(const char* what, const char*, unsigned) { g_faults.push_back(what); }

class Handles : public ::testing::Test {
protected:
    void SetUp() override {
        StartTestObjectModel();
        manager = HandleManager::Get();
        g_faults.clear();
        previousHandler = Engine::SetObjectFaultHandler(&RecordFault);
    }
    void TearDown() override {
        Engine::SetObjectFaultHandler(previousHandler);
        StopTestObjectModel();
    }
    Dog* MakeDog(ObjectID id) { return static_cast<Dog*>(Engine::CreateInstance<Dog>(id, nullptr)); }

    HandleManager* manager = nullptr;
    Engine::ObjectFaultHandler previousHandler = nullptr;
};

// Runs a scope as the loading thread sees the world: role 2, every object visible.
class AsLoadingThread {
public:
    AsLoadingThread() : m_role(System::ThreadLocal::Get(0)), m_mask(Engine::ThreadContext::GetVisibilityMask()) {
        System::ThreadLocal::Set(0, 2);
        Engine::ThreadContext::SetVisibilityMask(~uintptr_t(0));
    }
    ~AsLoadingThread() {
        System::ThreadLocal::Set(0, m_role);
        Engine::ThreadContext::SetVisibilityMask(m_mask);
    }

private:
    uintptr_t m_role;
    uintptr_t m_mask;
};

TEST_F(Handles, NullContainerSurvivesAnyNumberOfReleases) {
    HandleContainer* null = manager->AcquireContainer(0, nullptr);
    EXPECT_EQ(null, HandleValue::NullContainer());
    EXPECT_EQ(null->ReadRaw(), nullptr);
    EXPECT_TRUE(null->IsPublished());
    for (int i = 0; i < 1000; ++i) {
        Handle h;
        Reference r;
        r.Release();
        h.Release();
    }
    for (int i = 0; i < 100; ++i)
        HandleValue::ReleaseReference(null);
    EXPECT_FALSE(null->state.load() & HandleContainer::kFree);
    manager->FlushAll();
    EXPECT_EQ(null->referenceCount.load(), int32_t(HandleContainer::kNullPreset));
    EXPECT_EQ(null->GetBindingCount(), HandleContainer::kNullPreset);
}

TEST_F(Handles, DeferredReleaseByMode) {
    struct Case {
        const char* what;
        int32_t mode;
        bool retake;        // a new reference is taken before the flush
        bool dropTwice;     // dropped to zero, taken, dropped again before the flush
        bool aliveBeforeFlush;
        int32_t queued;
        bool aliveAfterFlush;
    };
    const Case cases[] = {
        {"immediate mode destroys at once", HandleManager::kModeImmediate, false, false, false, 0, false},
        {"deferred mode queues until the flush", HandleManager::kModeDeferred, false, false, true, 1, false},
        {"taken again before the flush stays alive", HandleManager::kModeDeferred, true, false, true, 1, true},
        {"dropped twice is queued once", HandleManager::kModeDeferred, false, true, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager->SetMode(c.mode);
        const int32_t live = Dog::s_live.load();
        Dog* dog = MakeDog(0);
        Reference keep;
        {
            Reference r(dog);
            HandleContainer* container = r.GetContainer();
            EXPECT_EQ(container->GetBindingCount(), 1u);
            r.Release();
            if (c.dropTwice) {
                Reference again(container);
                again.Release();
            }
            if (c.retake)
                keep = Reference(container);
        }
        EXPECT_EQ(Dog::s_live.load() == live + 1, c.aliveBeforeFlush);
        EXPECT_EQ(manager->GetQueuedReleaseCount(), c.queued);
        manager->FlushAll();
        EXPECT_EQ(manager->GetQueuedReleaseCount(), 0);
        EXPECT_EQ(Dog::s_live.load() == live + 1, c.aliveAfterFlush);
        if (c.aliveAfterFlush) {
            EXPECT_FALSE(keep.GetContainer()->state.load() & HandleContainer::kQueued);
            EXPECT_EQ(keep.Get(), dog);
            keep.Release();
            manager->FlushAll();
            EXPECT_EQ(Dog::s_live.load(), live);
        }
    }
    manager->SetMode(HandleManager::kModeImmediate);
}

TEST_F(Handles, LastBindingLetsGoOfAnEmbeddedObjectWithoutEndingIt) {
    // A value that lives inside its holder's storage, registered and bound
    // under an id as loaders do: the holder ends it, not the container.
    for (int32_t mode : {HandleManager::kModeImmediate, HandleManager::kModeDeferred}) {
        SCOPED_TRACE(mode);
        manager->SetMode(mode);
        struct Holding {
            int32_t before = 0x11111111;
            alignas(Dog) unsigned char storage[sizeof(Dog)];
            int32_t after = 0x22222222;
        } holding;
        const int32_t live = Dog::s_live.load();
        Dog* dog = new (holding.storage) Dog();
        dog->SetEmbedded(true);
        const ObjectID id = 0x5150 + uint32_t(mode);
        ObjectManager::Get()->RegisterID(dog, id);
        manager->BindObjectByID(id, dog);
        HandleContainer* container = nullptr;
        {
            Reference r(dog);
            container = r.GetContainer();
            EXPECT_EQ(r.Get(), dog);
        }
        manager->FlushAll();
        EXPECT_EQ(Dog::s_live.load(), live + 1);
        EXPECT_TRUE(container->state.load() & HandleContainer::kFree);
        EXPECT_FALSE(dog->HasHandleContainer());
        EXPECT_TRUE(dog->IsEmbedded());
        // Still findable by id: a new reference binds it again.
        {
            Reference again;
            again.Acquire(id, nullptr);
            EXPECT_EQ(again.Get(), dog);
        }
        manager->FlushAll();
        EXPECT_EQ(Dog::s_live.load(), live + 1);
        dog->Detach();
        dog->~Dog();
        EXPECT_EQ(Dog::s_live.load(), live);
        EXPECT_EQ(holding.before, 0x11111111);
        EXPECT_EQ(holding.after, 0x22222222);
        EXPECT_EQ(manager->FindObjectByID(id), nullptr);
    }
    manager->SetMode(HandleManager::kModeImmediate);
}

TEST_F(Handles, ObjectWhoseBodyIsBeingReadOutlivesItsLastBinding) {
    for (int32_t mode : {HandleManager::kModeImmediate, HandleManager::kModeDeferred}) {
        SCOPED_TRACE(mode);
        manager->SetMode(mode);
        const int32_t live = Dog::s_live.load();
        Dog* dog = MakeDog(0);
        dog->SetBodyUnderLoad(true);
        HandleContainer* container = nullptr;
        {
            Reference r(dog);
            container = r.GetContainer();
        }
        manager->FlushAll();
        EXPECT_EQ(Dog::s_live.load(), live + 1);
        EXPECT_EQ(container->ReadRaw(), dog);
        EXPECT_FALSE(container->state.load() & (HandleContainer::kQueued | HandleContainer::kFree));
        // Once the loader is done, the next last binding ends it as usual.
        dog->SetBodyUnderLoad(false);
        { Reference again(container); }
        manager->FlushAll();
        EXPECT_EQ(Dog::s_live.load(), live);
    }
    manager->SetMode(HandleManager::kModeImmediate);
}

TEST_F(Handles, ReleaseAtOnceFreesTheContainerWithoutQueuing) {
    struct Case {
        const char* what;
        bool bit;
        bool globalSwitch;
    };
    const Case cases[] = {{"container bit", true, false}, {"global switch", false, true}};
    manager->SetMode(HandleManager::kModeDeferred);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dog* dog = MakeDog(0);
        Reference r(dog);
        HandleContainer* container = r.GetContainer();
        if (c.bit)
            container->SetDeferRelease(false);
        const bool previous = manager->SetReleaseAtOnce(c.globalSwitch);
        r.Release();
        manager->SetReleaseAtOnce(previous);
        EXPECT_EQ(manager->GetQueuedReleaseCount(), 0);
        EXPECT_TRUE(container->state.load() & HandleContainer::kFree);
        // The container lets go of the object; the object itself is not destroyed.
        EXPECT_FALSE(dog->HasHandleContainer());
        Object::Delete(dog);
    }
    manager->SetMode(HandleManager::kModeImmediate);
}

TEST_F(Handles, ContainerOutlivesItsObjectWhileHandlesRemain) {
    manager->SetMode(HandleManager::kModeDeferred);
    Dog* dog = MakeDog(0);
    Reference owner(dog);
    Handle handle(owner.GetContainer());
    HandleContainer* container = handle.GetContainer();
    owner.Release();
    manager->FlushAll();
    EXPECT_EQ(handle.Get(), nullptr);
    EXPECT_FALSE(container->state.load() & HandleContainer::kFree);
    handle.Release();
    EXPECT_TRUE(container->state.load() & HandleContainer::kFree);
    manager->SetMode(HandleManager::kModeImmediate);
}

TEST_F(Handles, ObjectWithoutIdGetsGeneratedIdKeptOutOfTheIdTable) {
    Node* node = static_cast<Node*>(Engine::CreateInstance<Node>(0, nullptr));
    Handle h(node);
    const ObjectID id = h.GetObjectID();
    EXPECT_EQ(id, ObjectManager::kGeneratedFirst + 1);
    EXPECT_EQ(h.Get(), node);
    EXPECT_EQ(manager->FindObjectByID(id), nullptr);
    HandleContainer* container = h.GetContainer();
    h.Release();
    EXPECT_TRUE(container->state.load() & HandleContainer::kFree);
    EXPECT_FALSE(node->HasHandleContainer());
    // Acquiring again for the object gives a new generated id.
    Handle again(node);
    EXPECT_EQ(again.GetObjectID(), ObjectManager::kGeneratedFirst + 2);
    again.Release();
    Object::Delete(node);
}

TEST_F(Handles, ContainersAreFoundByIdAndByObject) {
    Dog* dog = MakeDog(4100);
    Handle byObject(dog);
    EXPECT_EQ(byObject.GetObjectID(), 4100u);
    Handle byID;
    byID.Acquire(4100, nullptr);
    EXPECT_EQ(byID.GetContainer(), byObject.GetContainer());
    EXPECT_EQ(manager->FindObjectByID(4100), dog);
    EXPECT_EQ(dog->GetContainerIndex(), 0);
    // Deleting removes both ties before the memory goes.
    HandleContainer* container = byObject.GetContainer();
    Object::Delete(dog);
    EXPECT_EQ(container->ReadRaw(), nullptr);
    EXPECT_EQ(ObjectManager::Get()->FindObject(4100), nullptr);
    EXPECT_EQ(byID.Get(), nullptr);
}

TEST_F(Handles, ContainerIndexAndBindingCountRefuseToOverflow) {
    Node node;
    struct Case {
        uint32_t index;
        bool accepted;
    };
    const Case cases[] = {{0, true}, {HandleManager::kMaxTiedIndex, true}, {HandleManager::kMaxTiedIndex + 1, false},
                          {HandleManager::kBlockSize * 16, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        node.SetRegistered(true);
        node.ClearContainerIndex();
        g_faults.clear();
        EXPECT_EQ(node.SetContainerIndex(c.index), c.accepted);
        EXPECT_EQ(g_faults.size(), c.accepted ? 0u : 1u);
        EXPECT_EQ(node.GetContainerIndex(), c.accepted ? int32_t(c.index) : -1);
        // The registered bit survives every index write.
        EXPECT_TRUE(node.IsRegistered());
    }
    node.ClearContainerIndex();
    node.SetRegistered(false);

    HandleContainer full;
    full.state.store(HandleContainer::kBindingMask | HandleContainer::kPublished);
    g_faults.clear();
    HandleContainer* taken = HandleValue::AddBinding(&full);
    EXPECT_EQ(taken, HandleValue::NullContainer());
    EXPECT_EQ(g_faults.size(), 1u);
    EXPECT_EQ(full.state.load(), HandleContainer::kBindingMask | HandleContainer::kPublished);
    HandleValue::ReleaseBinding(taken);
}

TEST_F(Handles, LoadingThreadBindingsStayHiddenUntilCommitAndPublish) {
    manager->SetMode(HandleManager::kModeDeferred);
    Dog* dog = MakeDog(4200);
    Reference r;
    {
        AsLoadingThread loading;
        r.Acquire(4200, dog);
        // The loading thread sees its object at once.
        EXPECT_EQ(r.Get(), dog);
    }
    EXPECT_EQ(r.Get(), nullptr);
    EXPECT_EQ(r.GetRaw(), dog);
    // Reflection reads a handle member through the same rule.
    struct Holder {
        Reference member;
    } holder{r};
    const PropertyDescriptor member =
        PropertyDescriptor::Make({Dog::kClassID, PropertyDescriptor::MakeTypeWord(kTypeReference)}, 0);
    EXPECT_EQ(member.GetValueAddress(&holder), nullptr);
    {
        AsLoadingThread loading;
        EXPECT_EQ(member.GetValueAddress(&holder), dog);
    }
    manager->PublishCommittedBindings();
    EXPECT_EQ(r.Get(), nullptr);  // not committed yet
    manager->CommitPendingBindings();
    EXPECT_EQ(r.Get(), nullptr);  // committed, not yet published
    manager->PublishCommittedBindings();
    EXPECT_EQ(r.Get(), dog);
    EXPECT_EQ(member.GetValueAddress(&holder), dog);
    uint32_t counts[64];
    manager->CountLiveObjectsByClass(counts, 64);
    EXPECT_EQ(counts[Dog::s_classDescriptor.classIndex], 1u);
    holder.member.Release();
    r.Release();
    manager->FlushAll();
    manager->SetMode(HandleManager::kModeImmediate);
}

TEST_F(Handles, StalePendingEntryDoesNotPublishTheNextOccupant) {
    manager->SetMode(HandleManager::kModeDeferred);
    Dog* first = MakeDog(4300);
    Dog* second = MakeDog(4301);
    HandleContainer* reused;
    Reference r;
    {
        AsLoadingThread loading;
        Reference a;
        a.Acquire(4300, first);
        HandleContainer* container = a.GetContainer();
        manager->CommitPendingBindings();
        // Freed before publication, then taken by another id in the same slot.
        container->SetDeferRelease(false);
        a.Release();
        ASSERT_TRUE(container->state.load() & HandleContainer::kFree);
        r.Acquire(4301, second);
        reused = r.GetContainer();
        ASSERT_EQ(reused, container);
    }
    manager->PublishCommittedBindings();
    EXPECT_FALSE(reused->IsPublished());
    EXPECT_EQ(r.Get(), nullptr);
    manager->CommitPendingBindings();
    manager->PublishCommittedBindings();
    EXPECT_EQ(r.Get(), second);
    Object::Delete(first);
    r.Release();
    manager->FlushAll();
    manager->SetMode(HandleManager::kModeImmediate);
}

} // namespace
