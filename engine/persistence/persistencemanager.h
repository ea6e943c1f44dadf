#pragma once
// Values imposed on objects by property path survive reloads: the manager keeps
// one entry per object (paths, imposed values, prior values) and applies it
// again whenever the object is loaded: every object the tagged serializer or the
// data loader reads is handed to ApplyTo.
//
// ApplyTo, RestoreAll and Clear take the manager's lock; callers of FindOrCreate
// hold it themselves around the call and around what they add to the entry.

#include "engine/object/object.h"
#include "kestle/containers/smallarray.h"
#include "kestle/thread/criticalsection.h"

struct HandleContainer;
class PersistenceObject;

class PersistenceManager : public Object {
    KV_REFLECTED_CLASS_ID(PersistenceManager, 0x82DD7AECu)
public:
    // The process-wide manager; null before Create and after Destroy.
    static PersistenceManager* Get() { return s_instance; }
    static PersistenceManager* Create();
    static void Destroy();

    PersistenceManager();
    ~PersistenceManager() override;

    Object* Clone(Object* destination) const override;
    void LoadBinary(BinaryReadStream* stream) override;
    void Detach() override;

    // Applies the entry of the object, if it has one. Nothing without a manager.
    static void ApplyTo(Object* object);
    PersistenceObject* FindOrCreate(HandleContainer* container, bool create);
    void RestoreAll();
    void Clear();

    void Lock() { m_lock.Enter(); }
    void Unlock() { m_lock.Leave(); }
    uint32_t GetEntryCount() const { return m_persistenceObjects.GetSize(); }

private:
    void DeleteEntries();

    SmallArray<PersistenceObject*> m_persistenceObjects;
    Kestle::CriticalSection m_lock;

    static PersistenceManager* s_instance;
};
