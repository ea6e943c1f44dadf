#include "engine/world/universe.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/world/universecomponent.h"

#include <algorithm>
#include <vector>

constinit ClassDescriptor Universe::s_classDescriptor =
    Engine::DescribeClass<Universe>("Universe", ManagedObject::kClassID, ClassDescriptor::kDataObject);
void Universe::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

constinit ClassDescriptor UniverseComponent::s_classDescriptor = Engine::DescribeClass<UniverseComponent>(
    "UniverseComponent", ManagedObject::kClassID, ClassDescriptor::kAbstract);
void UniverseComponent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

bool Universe::RegisterCallback(ComponentCallback callback, void* user) {
    if (callback == nullptr)
        return false;
    if (m_callbacks.IsEmpty())
        m_callbacks.SetKeepOrder(true);
    const uint32_t size = m_callbacks.GetSize();
    return m_callbacks.PushBack(Entry{callback, user}) != size;
}

bool Universe::UnregisterCallback(ComponentCallback callback, void* user) {
    return m_callbacks.RemoveValue(Entry{callback, user});
}

void Universe::Step() {
    for (uint32_t i = 0; i < m_callbacks.GetSize(); ++i)
        m_callbacks[i].callback(m_callbacks[i].user);
}

namespace {
int32_t UniverseComponentOrder(const Reference& reference) {
    const ManagedObject* object = reference.GetRaw();
    return object ? static_cast<const UniverseComponent*>(object)->GetOrder() : 0;
}
} // namespace

void Universe::SortComponents() {
    const uint32_t n = m_components.GetSize();
    std::vector<Reference> sorted;
    sorted.reserve(n);
    for (uint32_t i = 0; i < n; ++i)
        sorted.push_back(m_components[i]);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Reference& a, const Reference& b) {
        return UniverseComponentOrder(a) < UniverseComponentOrder(b);
    });
    for (uint32_t i = 0; i < n; ++i)
        m_components[i] = sorted[i];
}

void Universe::AttachComponents() {
    for (uint32_t i = 0; i < m_components.GetSize(); ++i)
        if (ManagedObject* object = m_components[i].Get())
            static_cast<UniverseComponent*>(object)->Attach(this);
}
