#pragma once
// Small worlds built from code, for tests: a world of either back end plus the bodies
// placed in it, all owned by the builder and removed and freed with it.

#include "platform/physkit/kitmath.h"
#include "platform/physkit/scriptedworld.h"
#include "platform/physkit/world.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace PhysKit {

class Shape;
class WorldObject;

class SmallWorld {
public:
    enum class Backend { Bullet, Scripted };

    explicit SmallWorld(Backend backend);
    ~SmallWorld();
    SmallWorld(const SmallWorld&) = delete;
    SmallWorld& operator=(const SmallWorld&) = delete;

    World* GetWorld() const { return m_world.get(); }
    // Null for the Bullet back end.
    ScriptedWorld* GetScripted() const { return m_scripted; }

    static Transform At(float x, float y, float z);

    // Places a body of the shape (the body takes its own reference). userData is the
    // caller's (the engine's component); a property is set when propertyKey is not 0.
    WorldObject* AddBody(const Shape* shape, const Transform& place, void* userData, uint32_t propertyKey = 0,
                         uint64_t propertyValue = 0);
    WorldObject* AddBox(float hx, float hy, float hz, const Transform& place, void* userData);
    WorldObject* AddSphere(float radius, const Transform& place, void* userData);
    WorldObject* AddTriangle(const Vector4& a, const Vector4& b, const Vector4& c, void* userData);

private:
    std::unique_ptr<World> m_world;
    ScriptedWorld* m_scripted = nullptr;
    std::vector<std::unique_ptr<WorldObject>> m_objects;
};

} // namespace PhysKit
