#include "platform/physkit/world.h"

#include "platform/physkit/worldobject.h"

#include <algorithm>

namespace PhysKit {

World::~World() {
    for (WorldObject* o : m_objects)
        o->m_world = nullptr;
}

bool World::AddEntity(WorldObject* object) {
    if (object == nullptr || object->m_world != nullptr)
        return false;
    object->m_world = this;
    m_objects.push_back(object);
    OnAdded(object);
    return true;
}

bool World::RemoveEntity(WorldObject* object) {
    const auto it = std::find(m_objects.begin(), m_objects.end(), object);
    if (it == m_objects.end())
        return false;
    OnRemoved(object);
    m_objects.erase(it);
    object->m_world = nullptr;
    return true;
}

bool World::FiltersCollide(uint32_t a, uint32_t b) {
    const uint32_t ga = a >> 16, gb = b >> 16;
    return ga == 0 || ga != gb;
}

} // namespace PhysKit
