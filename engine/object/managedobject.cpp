#include "engine/object/managedobject.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/handlemanager.h"
#include "engine/object/initializer.h"
#include "engine/object/objectfault.h"
#include "engine/object/objectmanager.h"

constinit ClassDescriptor ManagedObject::s_classDescriptor =
    Engine::DescribeClass<ManagedObject>("ManagedObject", Object::kClassID);
constinit ClassDescriptor ObjectAllocator::s_classDescriptor = [] {
    ClassDescriptor d = Engine::DescribeClass<ObjectAllocator>("ObjectAllocator", ManagedObject::kClassID,
                                                               ClassDescriptor::kAbstract);
    d.detach = nullptr;
    return d;
}();

void ManagedObject::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void ObjectAllocator::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void ManagedObject::Serialize(ObjectSerializer*) {
    // No members of its own; the serializer asks the object manager for the id
    // and father id when it writes the object header.
}

Object* ManagedObject::Clone(Object* destination) const {
    ManagedObject* copy = static_cast<ManagedObject*>(destination);
    if (!copy) {
        void* memory = Engine::AllocateObjectStorage(sizeof(ManagedObject), alignof(ManagedObject));
        copy = memory ? new (memory) ManagedObject() : nullptr;
    }
    Engine::Initializer::RecordPointer(this, copy);
    Object::CopyMembers();
    return copy;
}

void ManagedObject::Detach() {
    HandleManager* handles = HandleManager::Get();
    ObjectManager* objects = ObjectManager::Get();
    // The flushing thread already holds the shared lock.
    const bool unlocked = Engine::ThreadContext::Get().flushing;
    if (IsRegistered() && objects)
        unlocked ? objects->UnregisterObjectUnlocked(this) : objects->UnregisterObject(this);
    if (HasHandleContainer() && handles)
        unlocked ? handles->UnbindObject(this) : handles->UnbindObjectLocked(this);
}

ObjectID ManagedObject::GetObjectID() {
    ObjectManager* objects = ObjectManager::Get();
    return objects ? objects->FindObjectID(this, false, true) : 0;
}

bool ManagedObject::SetContainerIndex(uint32_t index) {
    if (index > HandleManager::kMaxTiedIndex) {
        KV_OBJECT_FAULT("container index does not fit the object's 18-bit field");
        return false;
    }
    uint32_t state = m_state.load(std::memory_order_relaxed);
    while (!m_state.compare_exchange_weak(state, (state & kKeptBits) | (index + 1), std::memory_order_acq_rel,
                                          std::memory_order_relaxed)) {
    }
    return true;
}

void ManagedObject::ClearContainerIndex() {
    uint32_t state = m_state.load(std::memory_order_relaxed);
    while (!m_state.compare_exchange_weak(state, state & kKeptBits, std::memory_order_acq_rel,
                                          std::memory_order_relaxed)) {
    }
}
