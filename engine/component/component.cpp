#include "engine/component/component.h"

#include "engine/world/boundingvolume.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/world/entity.h"
#include "engine/object/initializer.h"
#include "kestle/file/binaryreadstream.h"

constinit ClassDescriptor Component::s_classDescriptor =
    Engine::DescribeClass<Component>("Component", ManagedObject::kClassID);

void Component::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

Object* Component::Clone(Object* destination) const {
    Component* copy = destination ? static_cast<Component*>(destination)
                                  : static_cast<Component*>(Engine::CreateInstance<Component>(0, nullptr));
    if (copy)
        CopyComponentPart(copy);
    return copy;
}

void Component::CopyComponentPart(Component* copy) const {
    ManagedObject::Clone(copy);
    // A copy is not in a world until it is added to one.
    copy->m_flags = m_flags & ~kInWorld;
    Engine::Initializer::RecordReference(reinterpret_cast<void**>(&copy->m_owner), m_owner, false);
}

void Component::LoadBinary(BinaryReadStream* stream) {
    ManagedObject::LoadBinary(stream);
    uint8_t enabled = 0;
    if (stream->ReadValue(enabled))
        m_flags = enabled ? (m_flags | kEnabled) : (m_flags & ~kEnabled);
}

void Component::GetUpdateLists(SmallArray<int32_t>*) const {}
void Component::PostLoad(uint32_t) {}
void Component::NotifyActivation() {}
void Component::OnTransformUpdate(const zefMatrix44*) {}
bool Component::GetBoundingVolume(BoundingVolume*) const { return false; }
void Component::OnAddToWorld(World*) {}
void Component::OnRemoveFromWorld(World*) {}

void Component::SetEnabled(bool enabled) {
    const uint32_t old = m_flags;
    m_flags = enabled ? (m_flags | kEnabled) : (m_flags & ~kEnabled);
    if (old != m_flags)
        NotifyActivation();
}
