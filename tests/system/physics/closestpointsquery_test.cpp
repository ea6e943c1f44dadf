#include "physicstestworld.h"

#include "engine/physic/hitlistpointcollector.h"
#include "engine/physic/objectshape.h"
#include "engine/physic/physicworkspace.h"
#include "platform/physkit/convexshapes.h"
#include "platform/physkit/worldobject.h"
#include "system/physics/closestpointsquery.h"

#include <atomic>
#include <thread>

namespace {

class ClosestPoints : public PhysicsTestWorld {
protected:
    // One scripted point on a body of the component.
    PhysKit::WorldObject* AddScriptedBody(TestWorld* w, Component* c, float distance) {
        PhysKit::WorldObject* body = w->kit.AddBox(1, 1, 1, PhysKit::Transform::Identity(), c);
        w->Scripted()->AddPoint({KitVec(0, 0, 1), KitVec(0, 0, 1, distance), body->GetCollidable()});
        return body;
    }

    PhysKit::BoxShape probeShape{KitVec(0.5f, 0.5f, 0.5f)};
};

TEST_F(ClosestPoints, ConstructionAndPlacement) {
    ClosestPointsQuery query;
    EXPECT_EQ(query.GetIgnoredEntities()->GetControlWord(), 0x8004u);
    EXPECT_EQ(query.GetFilter()->GetWord(), 0u);
    EXPECT_EQ(query.GetFilter()->GetAttachmentKind(), 0);
    EXPECT_EQ(query.GetFilter()->GetAttachment(), nullptr);
    EXPECT_EQ(query.m_acceptPenetrating, 1);
    EXPECT_EQ(query.m_acceptSeparated, 0);
    EXPECT_EQ(query.m_refineNormal, 0);

    // A position alone keeps the identity rotation rows.
    query.SetPosition(zefVector4::Set(1, 2, 3, 1));
    zefMatrix44 m;
    query.GetTransform(&m);
    const float expected[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m.Get(r, c), expected[r][c]) << r << "," << c;

    // Whatever the stored w values, the copy out has 0, 0, 0, 1.
    zefMatrix44 odd;
    for (int r = 0; r < 4; ++r)
        odd.row[r] = zefVector4::Set(float(r), float(r + 1), float(r + 2), 7.0f);
    query.SetTransform(odd);
    query.GetTransform(&m);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(m.Get(r, 0), float(r));
        EXPECT_EQ(m.Get(r, 3), r == 3 ? 1.0f : 0.0f);
    }

    // A rotation sets the rotation rows and keeps the translation row: 90 degrees about z.
    query.SetTransform(TranslationMatrix(4, 5, 6));
    const float h = std::sqrt(0.5f);
    query.SetRotation(zefQuaternion::Set(0, 0, h, h));
    query.GetTransform(&m);
    EXPECT_NEAR(m.Get(0, 1), 1.0f, 1e-6f);
    EXPECT_NEAR(m.Get(1, 0), -1.0f, 1e-6f);
    EXPECT_EQ(m.Get(3, 0), 4.0f);
    EXPECT_EQ(m.Get(3, 2), 6.0f);
}

TEST_F(ClosestPoints, RunTakesAGroupUnderTheReadLockAndGivesItBack) {
    TestWorld w(PhysKit::SmallWorld::Backend::Scripted);
    Entity entity;
    RecordingPhysic component;
    entity.AddComponent(&component);
    AddScriptedBody(&w, &component, -0.02f);
    AllCdPointCollector collector; // after the entities: its hits hold their handles

    // Two numbers are free before the run: the run takes the last and returns it.
    SystemGroupPool* pool = w.physics.GetSystemGroupPool();
    const uint16_t a = pool->Allocate(), b = pool->Allocate();
    pool->Free(a);
    pool->Free(b);
    const std::vector<uint16_t> before = pool->GetFreeNumbers();

    int32_t lockState = 0;
    std::vector<uint16_t> freeDuring;
    w.Scripted()->SetOnQuery([&](const PhysKit::Collidable& c) {
        lockState = w.physics.GetLock()->State();
        freeDuring = pool->GetFreeNumbers();
        EXPECT_EQ(c.m_shapeKey, PhysKit::kInvalidShapeKey);
        EXPECT_EQ(c.m_parent, nullptr);
        EXPECT_EQ(c.GetOwner(), &c);
        EXPECT_EQ(c.m_quality, 0xFF);
        EXPECT_EQ(c.m_allowedPenetrationDepth, -1.0f);
        EXPECT_EQ(c.m_broadPhaseId, 0u);
    });

    ClosestPointsQuery query;
    query.SetKitShape(&probeShape);
    query.SetPosition(zefVector4::Set3(3, 0, 0));
    query.GetFilter()->SetLayer(17);
    EXPECT_TRUE(query.GetClosestPoints(&w.world, &collector));

    EXPECT_EQ(lockState, 1);
    EXPECT_EQ(freeDuring, std::vector<uint16_t>{a});
    EXPECT_EQ(pool->GetFreeNumbers(), before);
    EXPECT_EQ(w.physics.GetLock()->State(), 0);
    // The filter word carried the layer and the group; the filter keeps the group.
    EXPECT_EQ(w.Scripted()->GetLastFilterInfo(), (uint32_t(b) << 16) | 17u);
    EXPECT_EQ(query.GetFilter()->GetSystemGroup(), b);
    EXPECT_EQ(w.Scripted()->GetLastTransform().rows[3].x, 3.0f);
    ASSERT_EQ(collector.GetHitCount(), 1u);
    EXPECT_EQ(collector.GetHits()->First()->GetComponent(), &component);
}

TEST_F(ClosestPoints, FlagsAndIgnoredEntitiesReachTheCollector) {
    TestWorld w(PhysKit::SmallWorld::Backend::Scripted);
    Entity e1, e2;
    RecordingPhysic c1, c2;
    e1.AddComponent(&c1);
    e2.AddComponent(&c2);
    AddScriptedBody(&w, &c1, -0.02f);
    AddScriptedBody(&w, &c2, 0.05f); // separated
    AllCdPointCollector collector;

    ClosestPointsQuery query;
    query.SetKitShape(&probeShape);
    // Defaults: penetrating points only.
    EXPECT_TRUE(query.GetClosestPoints(&w.world, &collector));
    ASSERT_EQ(collector.GetHitCount(), 1u);
    EXPECT_EQ(collector.GetHits()->First()->GetComponent(), &c1);

    query.m_acceptSeparated = 1;
    query.GetIgnoredEntities()->PushBack(&e1);
    EXPECT_TRUE(query.GetClosestPoints(&w.world, &collector));
    ASSERT_EQ(collector.GetHitCount(), 1u);
    EXPECT_EQ(collector.GetHits()->First()->GetComponent(), &c2);
    EXPECT_TRUE(collector.GetIgnoredEntities().Contains(&e1));

    // Nothing found: false, and the hits of the run before are gone.
    query.GetIgnoredEntities()->PushBack(&e2);
    EXPECT_FALSE(query.GetClosestPoints(&w.world, &collector));
    EXPECT_EQ(collector.GetHitCount(), 0u);
    EXPECT_EQ(collector.GetIgnoredEntities().GetCount(), 2u);
}

TEST_F(ClosestPoints, IgnoreListGrowsOutOfItsInlineRoom) {
    ClosestPointsQuery query;
    Entity entities[5];
    for (int i = 0; i < 4; ++i)
        query.GetIgnoredEntities()->PushBack(&entities[i]);
    EXPECT_FALSE(query.GetIgnoredEntities()->OwnsStorage());
    query.GetIgnoredEntities()->PushBack(&entities[4]);
    EXPECT_TRUE(query.GetIgnoredEntities()->OwnsStorage());
    EXPECT_EQ(query.GetIgnoredEntities()->GetSize(), 5u);
    // The destructor frees the grown storage (AddressSanitizer reports a leak otherwise).
}

TEST_F(ClosestPoints, WorkspaceThatAnswersKeepsTheWorldAndItsLockOut) {
    TestWorld w(PhysKit::SmallWorld::Backend::Scripted);
    TestWorld bodies(PhysKit::SmallWorld::Backend::Scripted);
    Entity entity;
    RecordingPhysic inWorld, inWorkspace;
    entity.AddComponent(&inWorld);
    AddScriptedBody(&w, &inWorld, -0.02f);
    AddScriptedBody(&bodies, &inWorkspace, -0.03f);
    bool lockTaken = false;
    AllCdPointCollector collector;
    w.Scripted()->SetOnQuery([&](const PhysKit::Collidable&) { lockTaken = w.physics.GetLock()->State() != 0; });

    PhysicWorkspace near, far;
    far.SetBox(zefVector4::Set3(-1, -1, -1), zefVector4::Set3(1, 1, 1));
    far.SetBodies(bodies.kit.GetWorld());
    near.SetBox(zefVector4::Set3(10, 10, 10), zefVector4::Set3(11, 11, 11));
    near.SetNext(&far);

    ClosestPointsQuery query;
    query.SetKitShape(&probeShape);
    query.SetWorkspace(&near);
    struct Case {
        const char* what;
        float x;
        Component* expected;
        uint32_t worldQueries;
    };
    const Case cases[] = {
        {"inside the chained workspace", 0.5f, &inWorkspace, 0},
        {"outside every workspace: the world", 5.0f, &inWorld, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t queries = w.kit.GetWorld()->GetQueryCount();
        query.SetPosition(zefVector4::Set3(c.x, 0, 0));
        EXPECT_TRUE(query.GetClosestPoints(&w.world, &collector));
        ASSERT_EQ(collector.GetHitCount(), 1u);
        EXPECT_EQ(collector.GetHits()->First()->GetComponent(), c.expected);
        EXPECT_EQ(w.kit.GetWorld()->GetQueryCount() - queries, c.worldQueries);
        EXPECT_EQ(lockTaken, c.worldQueries == 1);
    }
    EXPECT_TRUE(w.physics.GetSystemGroupPool()->GetFreeNumbers().size() == 1u);
}

TEST_F(ClosestPoints, ShapeObjectAndProviderGiveTheKitShape) {
    ClosestPointsQuery query;
    ObjectShape object;
    object.SetKitShape(&probeShape);
    EXPECT_EQ(probeShape.GetReferenceCount(), 2);
    query.SetShape(&object);
    EXPECT_EQ(query.GetShape(), &probeShape);

    struct Provider : KitShapeProvider {
        const PhysKit::Shape* GetKitShape() const override { return &sphere; }
        PhysKit::SphereShape sphere{1.0f};
    } provider;
    query.SetShapeFromProvider(provider);
    EXPECT_EQ(query.GetShape(), &provider.sphere);
    object.SetKitShape(nullptr);
    EXPECT_EQ(probeShape.GetReferenceCount(), 1);
}

TEST_F(ClosestPoints, BulletWorldFindsTheNearBoxOnly) {
    TestWorld w(PhysKit::SmallWorld::Backend::Bullet);
    Entity nearEntity, farEntity;
    RecordingPhysic nearBox, farBox;
    nearEntity.AddComponent(&nearBox);
    farEntity.AddComponent(&farBox);
    w.kit.AddBox(1, 1, 1, PhysKit::SmallWorld::At(0, 0, 0), static_cast<Component*>(&nearBox))
        ->SetProperty(PhysicComponent::kBodyIndexProperty, 2);
    w.kit.AddBox(1, 1, 1, PhysKit::SmallWorld::At(10, 0, 0), static_cast<Component*>(&farBox));
    AllCdPointCollector collector;

    ClosestPointsQuery query;
    query.SetKitShape(&probeShape);
    // The probe's bottom face sits 0.25 inside the box's top face.
    query.SetPosition(zefVector4::Set3(0, 0, 1.25f));
    EXPECT_TRUE(query.GetClosestPoints(&w.world, &collector));
    ASSERT_GE(collector.GetHitCount(), 1u);
    for (CollisionHit* hit = collector.GetHits()->First(); hit; hit = collector.GetHits()->Next(hit)) {
        EXPECT_EQ(hit->GetComponent(), &nearBox);
        EXPECT_EQ(hit->m_packedKey >> 16, 2u);
        EXPECT_NEAR(hit->m_distance, -0.25f, 1e-3f);
        EXPECT_EQ(hit->m_orientationMask, CollisionHit::kGround);
    }

    // Lifted clear of the box (0.05 apart): only separated points, which the
    // default query drops and a query accepting them keeps.
    query.SetPosition(zefVector4::Set3(0, 0, 1.55f));
    EXPECT_FALSE(query.GetClosestPoints(&w.world, &collector));
    query.m_acceptSeparated = 1;
    EXPECT_TRUE(query.GetClosestPoints(&w.world, &collector));
    EXPECT_NEAR(collector.GetHits()->First()->m_distance, 0.05f, 1e-3f);
}

TEST_F(ClosestPoints, RunsOnSeveralThreadsShareTheWorld) {
    TestWorld w(PhysKit::SmallWorld::Backend::Scripted);
    Entity entity;
    RecordingPhysic component;
    entity.AddComponent(&component);
    AddScriptedBody(&w, &component, -0.02f);
    // Publishes the entity's handle before the threads look at it.
    const Handle keep(&entity);
    for (int threads : {2, 4}) {
        SCOPED_TRACE(threads);
        std::atomic<int> found{0};
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&] {
                ClosestPointsQuery query;
                AllCdPointCollector local;
                query.SetKitShape(&probeShape);
                for (int i = 0; i < 50; ++i)
                    if (query.GetClosestPoints(&w.world, &local) && local.GetHitCount() == 1)
                        ++found;
                local.Reset();
            });
        for (std::thread& t : pool)
            t.join();
        EXPECT_EQ(found.load(), threads * 50);
        EXPECT_EQ(w.physics.GetLock()->State(), 0);
    }
}

} // namespace
