#include "engine/object/objectmanager.h"

#include "engine/object/classmanager.h"
#include "engine/object/handlemanager.h"
#include "engine/object/managedobject.h"
#include "kestle/memory/profiler.h"
#include "kestle/memory/memalloc.h"
#include "kestle/memory/memallochelper.h"

#include <new>

ObjectManager* ObjectManager::s_instance = nullptr;

namespace {

// The lock the object manager shares with the handle manager.
class SharedLock {
public:
    SharedLock() : m_manager(HandleManager::Get()) {
        if (m_manager)
            m_manager->Lock();
    }
    ~SharedLock() {
        if (m_manager)
            m_manager->Unlock();
    }
    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;

private:
    HandleManager* m_manager;
};

} // namespace

ObjectManager::ObjectManager() {
    // The maps' nodes come from the heap the handle manager uses.
    m_idMap.SetHeap(System::Memory::ObjectHeap);
    m_objectMap.SetHeap(System::Memory::ObjectHeap);
    m_newObjects.SetKeepOrder(true);
}

ObjectManager* ObjectManager::Create() {
    if (!s_instance)
        s_instance = System::Memory::NewObject<ObjectManager>(nullptr);
    return s_instance;
}

void ObjectManager::Destroy() {
    if (!s_instance)
        return;
    ObjectManager* instance = s_instance;
    instance->Shutdown();
    s_instance = nullptr;
    System::Memory::DeleteObject(instance);
}

void ObjectManager::RegisterCoreClasses() {
    System::Profiler::Scope scope("::Engine::ObjectManager");
    Object::RegisterClass();
    ObjectAllocator::RegisterClass();
}

void ObjectManager::Shutdown() {
    SharedLock hold;
    m_idMap.FreeAll();
    m_objectMap.FreeAll();
    m_newObjects.Clear();
}

void ObjectManager::AddCreatedObject(void* memory, ObjectID id) {
    SharedLock hold;
    if (memory)
        new (memory) ManagedObject();
    m_newObjects.PushBack(NewObject{id, static_cast<ManagedObject*>(memory)});
}

void ObjectManager::RegisterObject(ManagedObject* object, ObjectID id) {
    SharedLock hold;
    for (uint32_t i = 0; i < m_newObjects.GetSize(); ++i) {
        if (m_newObjects[i].object == object || m_newObjects[i].id == id) {
            m_newObjects.RemoveAt(i);
            if (object->HasHandleContainer())
                object->SetRegistered(true);
            else
                RegisterIDUnlocked(object, id);
            return;
        }
    }
    object->SetRegistered(true);
}

ManagedObject* ObjectManager::FindObject(ObjectID id) {
    if (id == 0 || !IsManagementOn())
        return nullptr;
    SharedLock hold;
    return FindObjectUnlocked(id);
}

ManagedObject* ObjectManager::FindObjectUnlocked(ObjectID id) {
    if (id == 0 || !IsManagementOn())
        return nullptr;
    for (const NewObject& entry : m_newObjects)
        if (entry.id == id)
            return entry.object;
    if (HandleManager* handles = HandleManager::Get())
        if (ManagedObject* object = handles->FindObjectByID(id))
            return object;
    return reinterpret_cast<ManagedObject*>(m_idMap.Get(id));
}

ManagedObject* ObjectManager::FindObjectOrAsk(FindCallback callback, void* callbackObject, ObjectID id,
                                              uintptr_t argument) {
    ManagedObject* object = FindObject(id);
    if (!object && callback)
        object = callback(callbackObject, id, argument);
    return object;
}

ManagedObject* ObjectManager::CreateObject(ClassID classID, ObjectID id, void* placement) {
    const ClassDescriptor* d = ClassManager::FindClass(classID);
    if (ManagedObject* existing = FindObject(id))
        return existing;
    if (!d || !d->create)
        return nullptr;
    return static_cast<ManagedObject*>(d->create(id, placement));
}

ObjectID ObjectManager::FindObjectID(ManagedObject* object, bool assign, bool searchNew) {
    if (!object || !IsManagementOn())
        return 0;
    SharedLock hold;
    if (searchNew) {
        for (const NewObject& entry : m_newObjects)
            if (entry.object == object)
                return entry.id;
        if (object->HasHandleContainer() && object->IsRegistered())
            if (HandleManager* handles = HandleManager::Get())
                if (HandleContainer* container = handles->GetContainerOf(object))
                    return container->objectID;
    }
    if (const ObjectID id = ObjectID(m_objectMap.Get(reinterpret_cast<uintptr_t>(object))))
        return id;
    if (!assign)
        return 0;
    const ObjectID id = NewID();
    RegisterIDUnlocked(object, id);
    return id;
}

void ObjectManager::RegisterID(ManagedObject* object, ObjectID id) {
    SharedLock hold;
    RegisterIDUnlocked(object, id);
}

void ObjectManager::RegisterIDUnlocked(ManagedObject* object, ObjectID id) {
    if (FindObjectUnlocked(id))
        return;
    if (!IsManagementOn())
        return;
    object->SetRegistered(true);
    MapUnlocked(object, id);
}

void ObjectManager::MapUnlocked(ManagedObject* object, ObjectID id) {
    // An object answers to one id in the maps: an id it had before would outlive
    // the object, and a lookup by it would find freed storage.
    UnmapUnlocked(object);
    m_idMap.Set(id, reinterpret_cast<uintptr_t>(object));
    m_objectMap.Set(reinterpret_cast<uintptr_t>(object), id);
}

ObjectID ObjectManager::UnmapUnlocked(ManagedObject* object) {
    const ObjectID id = ObjectID(m_objectMap.Get(reinterpret_cast<uintptr_t>(object)));
    if (id == 0)
        return 0;
    m_objectMap.Remove(reinterpret_cast<uintptr_t>(object));
    if (m_idMap.Get(id) == reinterpret_cast<uintptr_t>(object))
        m_idMap.Remove(id);
    return id;
}

ObjectID ObjectManager::UnregisterObject(ManagedObject* object) {
    SharedLock hold;
    return UnregisterObjectUnlocked(object);
}

ObjectID ObjectManager::UnregisterObjectUnlocked(ManagedObject* object) {
    if (!IsManagementOn())
        return 0;
    // An object bound to a container may still be in the maps under an id it
    // was given besides the container's: that entry goes too.
    const ObjectID id = UnmapUnlocked(object);
    object->SetRegistered(false);
    return object->HasHandleContainer() ? 0 : id;
}

void ObjectManager::OnContainerBound(ObjectID, ManagedObject* object) {
    if (object->IsRegistered())
        UnmapUnlocked(object);
}

void ObjectManager::OnContainerFreed(ObjectID id, ManagedObject* object) {
    if (!object->IsRegistered() || id == 0)
        return;
    MapUnlocked(object, id);
}

namespace {
struct CountContext {
    uint32_t* counts;
    uint32_t classCount;
    const ClassDescriptor* filter;
    SmallArray<ManagedObject*>* out;
};
} // namespace

void ObjectManager::CountObjectsByClass(uint32_t* counts, uint32_t classCount) {
    for (uint32_t i = 0; i < classCount; ++i)
        counts[i] = 0;
    SharedLock hold;
    CountContext context{counts, classCount, nullptr, nullptr};
    m_idMap.ForEach(
        [](void* user, uintptr_t, uintptr_t value) {
            auto* c = static_cast<CountContext*>(user);
            const uint32_t index = reinterpret_cast<ManagedObject*>(value)->GetClassDescriptor()->classIndex;
            if (index < c->classCount)
                ++c->counts[index];
        },
        &context);
}

void ObjectManager::CollectObjectsOfClass(ClassID classID, SmallArray<ManagedObject*>* out) {
    const ClassDescriptor* d = ClassManager::FindClass(classID);
    if (!d)
        return;
    SharedLock hold;
    CountContext context{nullptr, 0, d, out};
    m_idMap.ForEach(
        [](void* user, uintptr_t, uintptr_t value) {
            auto* c = static_cast<CountContext*>(user);
            auto* object = reinterpret_cast<ManagedObject*>(value);
            if (object->GetClassDescriptor()->IsKindOf(c->filter))
                c->out->PushBack(object);
        },
        &context);
}
