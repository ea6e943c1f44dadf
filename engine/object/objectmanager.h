#pragma once
// Registry of object ids for objects that have no handle container yet, the
// generator of run-time ids, and the bridge from a factory's allocation to the
// end of its constructor. Shares the handle manager's lock, so the registry and
// the handle manager's id table change together: a registered object is found
// by id through exactly one of the new-object list, its container, the maps.

#include "engine/object/judylarray.h"
#include "engine/object/propertytype.h"
#include "kestle/containers/smallarray.h"
#include "kestle/thread/criticalsection.h"

#include <atomic>
#include <cstdint>

class ManagedObject;
class ClassDescriptor;

class ObjectManager {
public:
    // Ids generated at run time; never stored, never in the handle manager's id table.
    static constexpr ObjectID kGeneratedFirst = 0xF0000000u;
    static constexpr ObjectID kGeneratedLast = 0xF7FFFFFFu;
    static constexpr bool IsGenerated(ObjectID id) { return id >= kGeneratedFirst && id <= kGeneratedLast; }

    static ObjectManager* Get() { return s_instance; }
    static ObjectManager* Create();
    static void Destroy();

    // Writes a ManagedObject head into the memory (when given) and lists it as
    // under construction.
    void AddCreatedObject(void* memory, ObjectID id);
    void RegisterObject(ManagedObject* object, ObjectID id);
    ManagedObject* FindObject(ObjectID id);
    using FindCallback = ManagedObject* (*)(void* callbackObject, ObjectID id, uintptr_t argument);
    ManagedObject* FindObjectOrAsk(FindCallback callback, void* callbackObject, ObjectID id, uintptr_t argument);
    ManagedObject* CreateObject(ClassID classID, ObjectID id, void* placement);
    ObjectID FindObjectID(ManagedObject* object, bool assign, bool searchNew);
    ObjectID GetObjectID(ManagedObject* object) { return FindObjectID(object, false, true); }
    // Writes the object (given an id when it has none) and every object it refers
    // to by an id of 2048 or above through the link queue; returns the id.
    ObjectID DebugSaveObject(ManagedObject* object);
    void RegisterID(ManagedObject* object, ObjectID id);
    ObjectID UnregisterObject(ManagedObject* object);
    ObjectID UnregisterObjectUnlocked(ManagedObject* object);
    // Hand-over calls of the handle manager (its lock held).
    void OnContainerBound(ObjectID id, ManagedObject* object);
    void OnContainerFreed(ObjectID id, ManagedObject* object);

    ObjectID NewID() { return m_generated.fetch_add(1, std::memory_order_acq_rel) + 1; }
    static ObjectID PersistentID(ObjectID id) { return (id == 0 || IsGenerated(id)) ? 0 : id; }
    static ObjectID PersistentIDOr(ObjectID id, ObjectID fallback) { return IsGenerated(id) ? fallback : id; }
    // 0 and the generated band count as no object.
    static ObjectID ValidateObjectID(ObjectID id) { return PersistentID(id); }
    static ObjectID ValidateObjectIDOr(ObjectID id, ObjectID fallback) { return PersistentIDOr(id, fallback); }
    // The object model's global lock (recursive); nothing while no manager exists.
    static void EnterGlobalLock() {
        if (s_instance)
            s_instance->m_globalLock.Enter();
    }
    static void LeaveGlobalLock() {
        if (s_instance)
            s_instance->m_globalLock.Leave();
    }
    ObjectID GetFatherID(const ManagedObject*) const { return 0; }

    bool IsManagementOn() const { return m_switch.load(std::memory_order_acquire) != 0; }
    void SetManagement(bool on) { m_switch.store(on ? 1 : 0, std::memory_order_release); }

    // Start-up step "::Engine::ObjectManager": registers Object and ObjectAllocator.
    static void RegisterCoreClasses();
    // Frees both maps.
    void Shutdown();

    void CountObjectsByClass(uint32_t* counts, uint32_t classCount);
    void CollectObjectsOfClass(ClassID classID, SmallArray<ManagedObject*>* out);
    uint32_t GetNewObjectCount() const { return m_newObjects.GetSize(); }

    ObjectManager();
    ~ObjectManager() = default;
    ObjectManager(const ObjectManager&) = delete;
    ObjectManager& operator=(const ObjectManager&) = delete;

private:
    struct NewObject {
        ObjectID id;
        ManagedObject* object;
    };

    ManagedObject* FindObjectUnlocked(ObjectID id);
    void RegisterIDUnlocked(ManagedObject* object, ObjectID id);
    // Enters the object under the id, dropping any id it was entered under before.
    void MapUnlocked(ManagedObject* object, ObjectID id);
    // Takes the object out of both maps; the id it had there, or 0.
    ObjectID UnmapUnlocked(ManagedObject* object);

    static ObjectManager* s_instance;

    Engine::JudyLArray m_idMap;
    Engine::JudyLArray m_objectMap;
    std::atomic<uint32_t> m_generated{kGeneratedFirst};
    SmallArray<NewObject> m_newObjects;
    std::atomic<uint8_t> m_switch{1};
    Kestle::CriticalSection m_globalLock;
};
