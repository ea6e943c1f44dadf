#include "platform/physkit/bulletworld.h"

#include "platform/physkit/convexshapes.h"
#include "platform/physkit/listshape.h"
#include "platform/physkit/triangleshape.h"
#include "platform/physkit/worldobject.h"

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include <mutex>
#include <unordered_map>
#include <vector>

namespace PhysKit {

namespace {

using ShapeStore = std::vector<std::unique_ptr<btCollisionShape>>;

btVector3 ToBt(const Vector4& v) { return btVector3(v.x, v.y, v.z); }

btTransform ToBt(const Transform* t) {
    if (t == nullptr)
        return btTransform::getIdentity();
    const Vector4* r = t->rows;
    // Our rows are the axes' images: Bullet's basis holds them as columns.
    const btMatrix3x3 basis(r[0].x, r[1].x, r[2].x, r[0].y, r[1].y, r[2].y, r[0].z, r[1].z, r[2].z);
    return btTransform(basis, ToBt(r[3]));
}

// The Bullet form of a kit shape; null for a shape it cannot measure. Every shape made
// goes to the store, which owns it.
btCollisionShape* Build(const Shape* shape, ShapeStore* store) {
    if (shape == nullptr)
        return nullptr;
    btCollisionShape* out = nullptr;
    switch (shape->GetType()) {
    case ShapeType::Sphere:
        out = new btSphereShape(static_cast<const SphereShape*>(shape)->GetRadius());
        break;
    case ShapeType::Box:
        out = new btBoxShape(ToBt(static_cast<const BoxShape*>(shape)->GetHalfExtents()));
        break;
    case ShapeType::Capsule: {
        const auto* c = static_cast<const CapsuleShape*>(shape);
        const btVector3 centres[2] = {ToBt(c->GetVertex(0)), ToBt(c->GetVertex(1))};
        const btScalar radii[2] = {c->GetRadius(), c->GetRadius()};
        out = new btMultiSphereShape(centres, radii, 2);
        break;
    }
    case ShapeType::Triangle: {
        const auto* t = static_cast<const TriangleShape*>(shape);
        auto* tri = new btTriangleShape(ToBt(t->GetVertex(0)), ToBt(t->GetVertex(1)), ToBt(t->GetVertex(2)));
        tri->setMargin(0.0f);
        out = tri;
        break;
    }
    case ShapeType::List: {
        const auto* list = static_cast<const ListShape*>(shape);
        auto* compound = new btCompoundShape(false, list->GetChildCount());
        store->emplace_back(compound);
        for (int32_t i = 0; i < list->GetChildCount(); ++i) {
            btCollisionShape* child = Build(list->GetChild(i), store);
            if (child == nullptr)
                child = store->emplace_back(new btEmptyShape()).get(); // keeps child i at index i
            compound->addChildShape(btTransform::getIdentity(), child);
        }
        return compound;
    }
    }
    if (out != nullptr)
        store->emplace_back(out);
    return out;
}

struct RawPoint {
    btVector3 position;
    btVector3 normal; // from the world object towards the probe
    float distance;
    int32_t childA;
    int32_t childB;
};

struct PairCallback : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* probe = nullptr;
    std::vector<RawPoint>* points = nullptr;

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        const bool probeFirst = w0->getCollisionObject() == probe;
        RawPoint p;
        p.distance = cp.getDistance();
        if (probeFirst) {
            p.position = cp.getPositionWorldOnB();
            p.normal = cp.m_normalWorldOnB;
            p.childA = index0;
            p.childB = index1;
        } else {
            p.position = cp.getPositionWorldOnA();
            p.normal = -cp.m_normalWorldOnB;
            p.childA = index1;
            p.childB = index0;
        }
        points->push_back(p);
        (void)w1;
        return 0;
    }
};

// The body for a point on child `child` of the root (the root itself without a child).
const CdBody* LeafBody(const Collidable& root, int32_t child, CdBody* storage) {
    if (root.m_shape == nullptr || root.m_shape->GetType() != ShapeType::List || child < 0)
        return &root;
    storage->m_shape = static_cast<const ListShape*>(root.m_shape)->GetChild(child);
    storage->m_shapeKey = child;
    storage->m_motion = root.m_motion;
    storage->m_parent = &root;
    return storage;
}

} // namespace

struct BulletWorld::Impl {
    struct Body {
        std::unique_ptr<btCollisionObject> object;
        ShapeStore shapes;
    };
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    std::unordered_map<const WorldObject*, Body> bodies;
    // Bullet's dispatcher pools are not shared safely: queries from several threads
    // take turns inside Bullet and report to their collectors after leaving it.
    std::mutex mutex;
};

BulletWorld::BulletWorld() : m_impl(std::make_unique<Impl>()) {}

BulletWorld::~BulletWorld() {
    for (WorldObject* o : std::vector<WorldObject*>(m_objects))
        RemoveEntity(o);
}

void BulletWorld::OnAdded(WorldObject* object) {
    std::lock_guard<std::mutex> hold(m_impl->mutex);
    Impl::Body body;
    btCollisionShape* shape = Build(object->GetShape(), &body.shapes);
    if (shape == nullptr)
        return; // nothing to measure: the object is never reported
    body.object = std::make_unique<btCollisionObject>();
    body.object->setCollisionShape(shape);
    body.object->setWorldTransform(ToBt(&object->GetTransform()));
    body.object->setUserPointer(object);
    m_impl->world.addCollisionObject(body.object.get());
    m_impl->bodies.emplace(object, std::move(body));
}

void BulletWorld::OnRemoved(WorldObject* object) {
    std::lock_guard<std::mutex> hold(m_impl->mutex);
    const auto it = m_impl->bodies.find(object);
    if (it == m_impl->bodies.end())
        return;
    m_impl->world.removeCollisionObject(it->second.object.get());
    m_impl->bodies.erase(it);
}

void BulletWorld::getClosestPoints(const Collidable& collidable, const CollisionInput& input,
                                   CdPointCollector& collector) {
    struct Found {
        const Collidable* target;
        RawPoint point;
    };
    std::vector<Found> found;
    {
        std::lock_guard<std::mutex> hold(m_impl->mutex);
        ++m_queryCount;
        ShapeStore probeShapes;
        btCollisionShape* probeShape = Build(collidable.m_shape, &probeShapes);
        if (probeShape == nullptr)
            return;
        btCollisionObject probe;
        probe.setCollisionShape(probeShape);
        probe.setWorldTransform(ToBt(collidable.m_motion));
        std::vector<RawPoint> points;
        for (WorldObject* object : m_objects) {
            const auto it = m_impl->bodies.find(object);
            if (it == m_impl->bodies.end())
                continue;
            const Collidable& target = *object->GetCollidable();
            if (!FiltersCollide(collidable.m_collisionFilterInfo, target.m_collisionFilterInfo))
                continue;
            it->second.object->setWorldTransform(ToBt(&object->GetTransform()));
            points.clear();
            PairCallback callback;
            callback.probe = &probe;
            callback.points = &points;
            callback.m_closestDistanceThreshold = input.m_tolerance;
            m_impl->world.contactPairTest(&probe, it->second.object.get(), callback);
            for (const RawPoint& p : points)
                found.push_back(Found{&target, p});
        }
    }
    for (const Found& f : found) {
        const RawPoint& p = f.point;
        if (p.distance > input.m_tolerance || p.distance > collector.m_earlyOutDistance)
            continue;
        CdBody leafA, leafB;
        CdPoint point;
        point.m_position = Vector4{p.position.x(), p.position.y(), p.position.z(), 0.0f};
        point.m_separatingNormal = Vector4{p.normal.x(), p.normal.y(), p.normal.z(), p.distance};
        point.m_cdBodyA = LeafBody(collidable, p.childA, &leafA);
        point.m_cdBodyB = LeafBody(*f.target, p.childB, &leafB);
        collector.addCdPoint(point);
    }
}

} // namespace PhysKit
