#pragma once
// A one-word holder of a start-up object: a binding on the handle container of its
// object id, taken before the object is loaded and kept until process exit (or
// Release). The object is reached through the container while it is live.

#include "engine/object/handlecontainer.h"
#include "engine/object/handlemanager.h"
#include "engine/object/managedobject.h"

class BindingHolder {
public:
    // False without a handle manager.
    bool Bind(ObjectID id) {
        HandleManager* handles = HandleManager::Get();
        if (!handles || m_container)
            return m_container != nullptr;
        m_container = handles->AcquireContainerBinding(id, nullptr);
        return m_container != nullptr;
    }
    // Binds a loaded object to the container when the load left it empty (start-up, one thread).
    void Attach(ManagedObject* object) {
        HandleManager* handles = HandleManager::Get();
        if (!handles || !m_container || !object || m_container->ReadRaw() == object)
            return;
        handles->BindObjectLocked(m_container, object);
    }
    ManagedObject* Get() const { return m_container ? m_container->ReadRaw() : nullptr; }
    void Release() {
        if (m_container)
            if (HandleManager* handles = HandleManager::Get())
                handles->ReleaseContainerBinding(m_container);
        m_container = nullptr;
    }
    bool IsBound() const { return m_container != nullptr; }

private:
    HandleContainer* m_container = nullptr;
};
