#include "platform/physkit/smallworld.h"

#include "platform/physkit/bulletworld.h"
#include "platform/physkit/convexshapes.h"
#include "platform/physkit/triangleshape.h"
#include "platform/physkit/worldobject.h"

namespace PhysKit {

SmallWorld::SmallWorld(Backend backend) {
    if (backend == Backend::Bullet) {
        m_world = std::make_unique<BulletWorld>();
    } else {
        auto scripted = std::make_unique<ScriptedWorld>();
        m_scripted = scripted.get();
        m_world = std::move(scripted);
    }
}

SmallWorld::~SmallWorld() {
    for (auto& o : m_objects)
        m_world->RemoveEntity(o.get());
}

Transform SmallWorld::At(float x, float y, float z) {
    Transform t = Transform::Identity();
    t.rows[3] = Vector4{x, y, z, 1.0f};
    return t;
}

WorldObject* SmallWorld::AddBody(const Shape* shape, const Transform& place, void* userData, uint32_t propertyKey,
                                 uint64_t propertyValue) {
    auto object = std::make_unique<WorldObject>(shape, place);
    object->SetUserData(userData);
    if (propertyKey != 0)
        object->SetProperty(propertyKey, propertyValue);
    m_world->AddEntity(object.get());
    m_objects.push_back(std::move(object));
    return m_objects.back().get();
}

namespace {
// The body holds the shape; the creation reference is dropped.
WorldObject* AddOwned(SmallWorld* w, Shape* shape, const Transform& place, void* userData) {
    if (shape == nullptr)
        return nullptr;
    WorldObject* o = w->AddBody(shape, place, userData);
    shape->RemoveReference();
    return o;
}
} // namespace

WorldObject* SmallWorld::AddBox(float hx, float hy, float hz, const Transform& place, void* userData) {
    return AddOwned(this, Create<BoxShape>(Vector4{hx, hy, hz, 0.0f}), place, userData);
}

WorldObject* SmallWorld::AddSphere(float radius, const Transform& place, void* userData) {
    return AddOwned(this, Create<SphereShape>(radius), place, userData);
}

WorldObject* SmallWorld::AddTriangle(const Vector4& a, const Vector4& b, const Vector4& c, void* userData) {
    return AddOwned(this, Create<TriangleShape>(a, b, c), Transform::Identity(), userData);
}

} // namespace PhysKit
