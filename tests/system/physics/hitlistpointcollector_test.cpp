#include "physicstestworld.h"

#include "engine/world/hierarchy.h"
#include "engine/physic/hitlistpointcollector.h"
#include "engine/physic/multiinertcomponent.h"
#include "platform/physkit/convexshapes.h"
#include "platform/physkit/triangleshape.h"
#include "platform/physkit/worldobject.h"

#include <cmath>

namespace {

class HitListCollector : public PhysicsTestWorld {
protected:
    void SetUp() override {
        PhysicsTestWorld::SetUp();
        entity.AddComponent(&component);
        box = std::make_unique<PhysKit::WorldObject>(&boxShape, PhysKit::Transform::Identity());
        box->SetUserData(static_cast<Component*>(&component));
        probe.m_shape = &boxShape;
        probe.m_motion = &identity;
        probe.SetOwner(&probe);
    }
    void TearDown() override {
        // Hits hold entity handles: they go before the object model does.
        collector.Reset();
        box.reset();
        PhysicsTestWorld::TearDown();
    }
    PhysKit::CdPoint Point(float distance, const PhysKit::CdBody* bodyB, PhysKit::Vector4 normal = KitVec(1, 0, 0)) {
        normal.w = distance;
        return PhysKit::CdPoint{KitVec(1, 2, 3, 7), normal, &probe, bodyB};
    }

    PhysKit::BoxShape boxShape{KitVec(1, 1, 1)};
    PhysKit::Transform identity = PhysKit::Transform::Identity();
    PhysKit::Collidable probe;
    Entity entity;
    RecordingPhysic component;
    std::unique_ptr<PhysKit::WorldObject> box;
    AllCdPointCollector collector;
};

TEST_F(HitListCollector, AcceptFlagsDecideWhichDistancesAreKept) {
    struct Case {
        bool penetrating, separated;
        float distance;
        bool kept;
    };
    const Case cases[] = {
        {true, true, -0.05f, true},  {true, true, 0.0f, true},    {true, true, 0.05f, true},
        {true, false, -0.05f, true}, {true, false, 0.0f, false},  {true, false, 0.05f, false},
        {false, true, -0.05f, false}, {false, true, 0.0f, true},  {false, true, 0.05f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.penetrating << c.separated << " d " << c.distance);
        collector.Reset();
        collector.m_acceptPenetrating = c.penetrating;
        collector.m_acceptSeparated = c.separated;
        collector.addCdPoint(Point(c.distance, box->GetCollidable()));
        ASSERT_EQ(collector.GetHitCount(), c.kept ? 1u : 0u);
        if (c.kept) {
            const CollisionHit* hit = collector.GetHits()->First();
            EXPECT_EQ(hit->m_distance, c.distance);
            EXPECT_EQ(hit->m_extra, 0.0f);
            EXPECT_EQ(hit->GetComponent(), &component);
            EXPECT_EQ(hit->m_position.x, 1.0f);
            EXPECT_EQ(hit->m_position.z, 3.0f);
            EXPECT_EQ(hit->m_position.w, 0.0f);
            EXPECT_EQ(hit->m_normal.w, 0.0f);
        }
    }
}

TEST_F(HitListCollector, PackedKeysAndOrientationMasks) {
    // A child body of the touched object carries the shape key.
    struct Case {
        const char* what;
        bool property;
        uint64_t propertyValue;
        int32_t keyB, keyA;
        PhysKit::Vector4 normal;
        uint32_t packed, second, mask;
    };
    const Case cases[] = {
        {"index and key", true, 3, 5, 2, KitVec(0, 0, 1), 0x30005u, 2u, CollisionHit::kGround},
        {"only the low word of the property", true, 0x70002, 1, -1, KitVec(0, 0, -1), 0x20001u, 0u,
         CollisionHit::kCeiling},
        {"no key on either body", true, 4, -1, -1, KitVec(1, 0, 0), 0x40000u, 0u, CollisionHit::kWall},
        {"no property: index 0", false, 0, 7, 0, KitVec(0, 0.6f, 0.8f), 7u, 0u, CollisionHit::kGround},
        {"just below the ground limit", false, 0, 0, 0, KitVec(0, 0.71f, 0.7f), 0u, 0u, CollisionHit::kWall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        collector.Reset();
        box->RemoveProperty(PhysicComponent::kBodyIndexProperty);
        if (c.property)
            box->SetProperty(PhysicComponent::kBodyIndexProperty, c.propertyValue);
        PhysKit::CdBody childB{&boxShape, c.keyB, &identity, box->GetCollidable()};
        PhysKit::CdBody childA{&boxShape, c.keyA, &identity, &probe};
        PhysKit::CdPoint point = Point(-0.01f, &childB, c.normal);
        point.m_cdBodyA = &childA;
        collector.addCdPoint(point);
        ASSERT_EQ(collector.GetHitCount(), 1u);
        const CollisionHit* hit = collector.GetHits()->First();
        EXPECT_EQ(hit->m_packedKey, c.packed);
        EXPECT_EQ(hit->m_secondKey, c.second);
        EXPECT_EQ(hit->m_orientationMask, c.mask);
    }
}

TEST_F(HitListCollector, IgnoredEntitiesAndTheirChildrenAreDropped) {
    collector.AddIgnoredEntity(&entity);
    collector.addCdPoint(Point(-0.5f, box->GetCollidable()));
    EXPECT_EQ(collector.GetHitCount(), 0u);

    // Reset empties the ignore list and the hits and restores the early-out distance.
    collector.m_earlyOutDistance = 1.0f;
    collector.Reset();
    EXPECT_EQ(collector.GetIgnoredEntities().GetCount(), 0u);
    EXPECT_EQ(collector.m_earlyOutDistance, PhysKit::CdPointCollector::kNoEarlyOut);
    collector.addCdPoint(Point(-0.5f, box->GetCollidable()));
    EXPECT_EQ(collector.GetHitCount(), 1u);
    collector.Reset();
    EXPECT_EQ(collector.GetHitCount(), 0u);
}

TEST_F(HitListCollector, RefinedNormalIsTheTrianglesFaceInWorldSpace) {
    // The body's kit transform turns +z into +y (90 degrees about x).
    component.m_bodies.resize(1);
    component.m_bodies[0].m_kitTransform = PhysKit::Transform{{KitVec(1, 0, 0), KitVec(0, 0, 1), KitVec(0, -1, 0),
                                                               KitVec(0, 0, 0, 1)}};
    PhysKit::TriangleShape triangle(KitVec(0, 0, 0), KitVec(2, 0, 0), KitVec(0, 2, 0)); // face normal +z
    PhysKit::CdBody onTriangle{&triangle, 0, &identity, box->GetCollidable()};
    PhysKit::CdBody onBox{&boxShape, 1, &identity, box->GetCollidable()};
    struct Case {
        const char* what;
        bool refine;
        const PhysKit::CdBody* body;
        float nx, ny, nz;
    };
    const Case cases[] = {
        {"refined triangle", true, &onTriangle, 0, 0, 1},
        {"refine on a box keeps the contact normal", true, &onBox, 1, 0, 0},
        {"unrefined triangle keeps the contact normal", false, &onTriangle, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        collector.Reset();
        collector.m_refineNormal = c.refine;
        collector.addCdPoint(Point(-0.01f, c.body, KitVec(1, 0, 0)));
        ASSERT_EQ(collector.GetHitCount(), 1u);
        const zefVector4& n = collector.GetHits()->First()->m_normal;
        // The face normal (0, 0, 1) through the body's rotation rows.
        const PhysKit::Vector4 expected =
            c.refine && c.body == &onTriangle ? component.m_bodies[0].m_kitTransform.RotateVector(KitVec(0, 0, 1))
                                              : KitVec(c.nx, c.ny, c.nz);
        EXPECT_NEAR(n.x, expected.x, 1e-6f);
        EXPECT_NEAR(n.y, expected.y, 1e-6f);
        EXPECT_NEAR(n.z, expected.z, 1e-6f);
        EXPECT_EQ(n.w, 0.0f);
    }
    EXPECT_NEAR(std::fabs(component.m_bodies[0].m_kitTransform.RotateVector(KitVec(0, 0, 1)).y), 1.0f, 1e-6f);
}

TEST_F(HitListCollector, MultiInertContactsGoToTheElementObject) {
    MultiInertComponent multi;
    Entity multiEntity;
    multiEntity.AddComponent(&multi);
    Entity elementEntity;
    RecordingPhysic element0, element1;
    elementEntity.AddComponent(&element0);
    elementEntity.AddComponent(&element1);
    // Element 1 is turned so that its +z becomes -x.
    const PhysKit::Transform turned{{KitVec(0, 0, 1), KitVec(0, 1, 0), KitVec(-1, 0, 0), KitVec(0, 0, 0, 1)}};
    multi.AddElement(&element0, PhysKit::Transform::Identity());
    multi.AddElement(&element1, turned);
    PhysKit::WorldObject object(&boxShape, PhysKit::Transform::Identity());
    object.SetUserData(static_cast<Component*>(&multi));
    object.SetProperty(PhysicComponent::kBodyIndexProperty, 2);

    // root -> element body (key 1) -> mesh part -> triangle (key 9)
    PhysKit::TriangleShape triangle(KitVec(0, 0, 0), KitVec(1, 0, 0), KitVec(0, 1, 0));
    PhysKit::CdBody elementBody{&boxShape, 1, &identity, object.GetCollidable()};
    PhysKit::CdBody part{&boxShape, 4, &identity, &elementBody};
    PhysKit::CdBody leaf{&triangle, 9, &identity, &part};
    collector.m_refineNormal = true;
    collector.addCdPoint(Point(-0.01f, &leaf, KitVec(0, 0, 1)));
    ASSERT_EQ(collector.GetHitCount(), 1u);
    const CollisionHit* hit = collector.GetHits()->First();
    EXPECT_EQ(hit->GetComponent(), &element1);
    EXPECT_NE(hit->GetComponent(), static_cast<Component*>(&multi));
    EXPECT_EQ(hit->m_packedKey, 0x20009u);
    // The face normal in the element's frame.
    const PhysKit::Vector4 expected = turned.RotateVector(KitVec(0, 0, 1));
    EXPECT_NEAR(hit->m_normal.x, expected.x, 1e-6f);
    EXPECT_NEAR(hit->m_normal.z, expected.z, 1e-6f);
    EXPECT_EQ(hit->m_orientationMask, std::fabs(expected.z) > 0.707f ? CollisionHit::kGround : CollisionHit::kWall);

    // Ignoring the element's entity drops the point.
    collector.Reset();
    collector.AddIgnoredEntity(&elementEntity);
    collector.addCdPoint(Point(-0.01f, &leaf, KitVec(0, 0, 1)));
    EXPECT_EQ(collector.GetHitCount(), 0u);
}

TEST_F(HitListCollector, HitHoldsTheEntityAndNoticesWhenItIsGone) {
    collector.addCdPoint(Point(-0.01f, box->GetCollidable()));
    CollisionHit* hit = collector.GetHits()->First();
    ASSERT_NE(hit, nullptr);
    HandleContainer* container = hit->GetEntityContainer();
    EXPECT_EQ(container->ReadRaw(), &entity);
    EXPECT_GE(container->referenceCount.load(), 1);
    EXPECT_TRUE(hit->ValidateComponent());

    // The component moved to another entity: the stored one no longer matches.
    Entity other;
    component.SetOwner(&other);
    EXPECT_FALSE(hit->ValidateComponent());
    EXPECT_EQ(hit->GetComponent(), nullptr);
    component.SetOwner(&entity);
}

TEST_F(HitListCollector, ObjectWithoutComponentGivesNoHit) {
    box->SetUserData(nullptr);
    collector.addCdPoint(Point(-0.01f, box->GetCollidable()));
    EXPECT_EQ(collector.GetHitCount(), 0u);
}

} // namespace

namespace {

TEST_F(PhysicsTestWorld, EntityCollectorTakesChildrenOnceAndPoolReusesNumbers) {
    // parent -> child1 -> grandchild, parent -> child2 (sibling of child1)
    Entity parent, child1, child2, grandchild;
    Hierarchy parentNode, child1Node, child2Node, grandNode;
    parent.SetHierarchy(&parentNode);
    child1.SetHierarchy(&child1Node);
    child2.SetHierarchy(&child2Node);
    grandchild.SetHierarchy(&grandNode);
    parentNode.SetChild(&child1);
    child1Node.SetSibling(&child2);
    child1Node.SetChild(&grandchild);

    EntityCollector collector;
    collector.CollectRecursive(&child1);
    collector.CollectRecursive(&parent);
    collector.CollectRecursive(&parent);
    ASSERT_EQ(collector.GetCount(), 4u);
    EXPECT_EQ(collector.GetAt(0), &child1);
    EXPECT_EQ(collector.GetAt(1), &grandchild);
    EXPECT_EQ(collector.GetAt(2), &parent);
    EXPECT_EQ(collector.GetAt(3), &child2);
    collector.Clear();
    EXPECT_FALSE(collector.Contains(&parent));

    SystemGroupPool pool;
    EXPECT_EQ(pool.Allocate(), 1);
    EXPECT_EQ(pool.Allocate(), 2);
    pool.Free(1);
    pool.Free(2);
    // The last returned number comes back first; the counter moves only when none is free.
    EXPECT_EQ(pool.Allocate(), 2);
    EXPECT_EQ(pool.Allocate(), 1);
    EXPECT_EQ(pool.Allocate(), 3);
    EXPECT_EQ(pool.GetCounter(), 4);
}

} // namespace
