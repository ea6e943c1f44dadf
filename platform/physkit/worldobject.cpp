#include "platform/physkit/worldobject.h"

#include "platform/physkit/shape.h"

namespace PhysKit {

WorldObject::WorldObject(const Shape* shape, const Transform& transform) : m_transform(transform) {
    m_collidable.m_shape = shape;
    m_collidable.m_motion = &m_transform;
    m_collidable.SetOwner(this);
    if (shape != nullptr)
        shape->AddReference();
}

WorldObject::~WorldObject() {
    if (m_collidable.m_shape != nullptr)
        m_collidable.m_shape->RemoveReference();
}

void WorldObject::SetProperty(uint32_t key, uint64_t value) {
    for (Property& p : m_properties) {
        if (p.key == key) {
            p.value = value;
            return;
        }
    }
    m_properties.push_back(Property{key, value});
}

bool WorldObject::HasProperty(uint32_t key) const {
    for (const Property& p : m_properties)
        if (p.key == key)
            return true;
    return false;
}

uint64_t WorldObject::GetProperty(uint32_t key) const {
    for (const Property& p : m_properties)
        if (p.key == key)
            return p.value;
    return 0;
}

void WorldObject::RemoveProperty(uint32_t key) {
    for (size_t i = 0; i < m_properties.size(); ++i) {
        if (m_properties[i].key == key) {
            m_properties.erase(m_properties.begin() + static_cast<ptrdiff_t>(i));
            return;
        }
    }
}

} // namespace PhysKit
