#include "engine/world/world.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/component/component.h"

constinit ClassDescriptor World::s_classDescriptor =
    Engine::DescribeClass<World>("World", ManagedObject::kClassID);

void World::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

World::World() : m_spawning(this) {}

bool World::AddComponent(Component* component) {
    if (!component || m_components.Contains(component))
        return false;
    const uint32_t size = m_components.GetSize();
    return m_components.PushBack(component) != size;
}

Component* World::GetComponent(const ClassDescriptor* descriptor) const {
    for (Component* component : m_components)
        if (component->IsKindOf(descriptor))
            return component;
    return nullptr;
}
