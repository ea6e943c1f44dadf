#pragma once
// An object placed in a kit world: its collidable (owned by it), its transform, the
// caller's user data (the engine puts its component there) and integer properties
// looked up by key.

#include "platform/physkit/collidable.h"
#include "platform/physkit/kitmath.h"

#include <cstdint>
#include <vector>

namespace PhysKit {

class Shape;
class World;

class WorldObject {
public:
    // The shape gets one reference from the object, removed on destruction.
    WorldObject(const Shape* shape, const Transform& transform);
    ~WorldObject();
    WorldObject(const WorldObject&) = delete;
    WorldObject& operator=(const WorldObject&) = delete;

    const Collidable* GetCollidable() const { return &m_collidable; }
    Collidable* GetCollidableRw() { return &m_collidable; }
    const Shape* GetShape() const { return m_collidable.m_shape; }
    const Transform& GetTransform() const { return m_transform; }
    // Takes effect in a world on its next query.
    void SetTransform(const Transform& transform) { m_transform = transform; }

    void* GetUserData() const { return m_userData; }
    void SetUserData(void* data) { m_userData = data; }

    // Adds or replaces the property.
    void SetProperty(uint32_t key, uint64_t value);
    bool HasProperty(uint32_t key) const;
    // The value, 0 when the object has no such property.
    uint64_t GetProperty(uint32_t key) const;
    void RemoveProperty(uint32_t key);

    World* GetWorld() const { return m_world; }

private:
    friend class World;
    struct Property {
        uint32_t key;
        uint64_t value;
    };
    Collidable m_collidable;
    Transform m_transform;
    void* m_userData = nullptr;
    std::vector<Property> m_properties;
    World* m_world = nullptr;
};

} // namespace PhysKit
