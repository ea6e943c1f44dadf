#include "physicstestworld.h"

#include "platform/physkit/convexshapes.h"
#include "platform/physkit/debugdisplay.h"
#include "platform/physkit/listshape.h"
#include "platform/physkit/threadmemory.h"
#include "platform/physkit/worldobject.h"
#include "system/physics/sweptsegmentprobe.h"

namespace {

class SweptProbe : public PhysicsTestWorld {
protected:
    void SetUp() override {
        PhysicsTestWorld::SetUp();
        PhysKit::DebugDisplay::SetInstance(&display);
    }
    void TearDown() override {
        PhysKit::DebugDisplay::SetInstance(nullptr);
        PhysicsTestWorld::TearDown();
    }
    // Start segment x = 0, end segment x = 1, both from z = 0 to z = 1.
    static void Place(SweptSegmentProbe* probe) {
        probe->SetStartSegment(zefVector4::Set3(0, 0, 0), zefVector4::Set3(0, 0, 1));
        probe->SetEndSegment(zefVector4::Set3(1, 0, 0), zefVector4::Set3(1, 0, 1));
    }
    PhysKit::RecordingDebugDisplay display;
};

TEST_F(SweptProbe, ConstructionBuildsTheSweptQuad) {
    PhysKit::ThreadMemory* memory = PhysKit::ThreadMemory::Current();
    ASSERT_NE(memory, nullptr);
    const uint32_t blocks = memory->GetBlocksInUse();
    {
        SweptSegmentProbe probe;
        EXPECT_EQ(probe.GetBestFraction(), -1.0f);
        EXPECT_EQ(probe.GetBestComponent(), nullptr);
        EXPECT_EQ(memory->GetBlocksInUse(), blocks + 1);
        const PhysKit::ListShape* list = probe.GetSweptShape();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetChildCount(), 2);
        EXPECT_EQ(list->GetChild(0), &probe.GetFirstTriangle());
        EXPECT_EQ(list->GetChild(1), &probe.GetSecondTriangle());
        for (const PhysKit::TriangleShape* t : {&probe.GetFirstTriangle(), &probe.GetSecondTriangle()}) {
            EXPECT_EQ(t->GetType(), PhysKit::ShapeType::Triangle);
            EXPECT_EQ(t->GetRadius(), 0.0f);
            EXPECT_EQ(t->GetWeldingInfo(), 0);
            EXPECT_EQ(t->GetWeldingType(), 6);
            EXPECT_FALSE(t->IsExtruded());
        }
        // (A0, B0, A1) and (A1, B1, B0).
        probe.SetStartSegment(zefVector4::Set3(1, 2, 3), zefVector4::Set3(4, 5, 6));
        probe.SetEndSegment(zefVector4::Set3(7, 8, 9), zefVector4::Set3(10, 11, 12));
        const float first[3] = {1, 4, 7}, second[3] = {7, 10, 4};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(probe.GetFirstTriangle().GetVertex(i).x, first[i]);
            EXPECT_EQ(probe.GetSecondTriangle().GetVertex(i).x, second[i]);
        }
    }
    EXPECT_EQ(memory->GetBlocksInUse(), blocks);
}

TEST_F(SweptProbe, StillSegmentMakesNoQuery) {
    TestWorld w(PhysKit::SmallWorld::Backend::Scripted);
    RecordingPhysic component;
    const PhysKit::WorldObject* body = w.kit.AddBox(1, 1, 1, PhysKit::Transform::Identity(), &component);
    w.Scripted()->AddPoint({KitVec(0, 0, 0.5f), KitVec(1, 0, 0, -0.1f), body->GetCollidable()});
    SweptSegmentProbe probe;
    // Moved by 0.015 at each end: 2 x 0.000225 is below the threshold.
    probe.SetStartSegment(zefVector4::Set3(0, 0, 0), zefVector4::Set3(0, 0, 1));
    probe.SetEndSegment(zefVector4::Set3(0.015f, 0, 0), zefVector4::Set3(0.015f, 0, 1));
    probe.Sweep(&w.world);
    EXPECT_EQ(probe.GetBestFraction(), 1.1f);
    EXPECT_EQ(probe.GetBestComponent(), nullptr);
    EXPECT_EQ(w.kit.GetWorld()->GetQueryCount(), 0u);
    // Both segments are still drawn.
    ASSERT_EQ(display.m_lines.size(), 2u);
    EXPECT_EQ(display.m_lines[0].colour, 0xFFFFFF00u);
    EXPECT_EQ(display.m_lines[1].colour, 0xFFFF0000u);
    EXPECT_EQ(display.m_lines[0].tag, 0);
}

TEST_F(SweptProbe, FractionSelection) {
    struct Pt {
        float x, z, distance;
        int body; // 0 or 1
        int32_t shapeKey;
    };
    struct Case {
        const char* what;
        std::vector<Pt> points;
        bool ignoreSecond;
        float fraction;
        int body;
        int32_t bodyIndex, shapeKey;
    };
    const Case cases[] = {
        {"on the start segment", {{0, 0.5f, -0.1f, 0, 3}}, false, 0.0f, 0, 5, 3},
        {"on the end segment", {{1, 0.5f, 0.0f, 1, 2}}, false, 1.0f, 1, 0, 2},
        {"a quarter of the way", {{0.25f, 0.5f, -0.1f, 0, -1}}, false, 0.25f, 0, 5, 0},
        {"nearest to the start wins", {{0.75f, 0.5f, -0.1f, 0, 1}, {0.25f, 0.5f, -0.1f, 1, 2}}, false, 0.25f, 1, 0, 2},
        {"equal fractions keep the first", {{0.5f, 0.2f, -0.1f, 1, 4}, {0.5f, 0.8f, -0.1f, 0, 1}}, false, 0.5f, 1, 0, 4},
        {"separated points never count", {{0.1f, 0.5f, 0.05f, 0, 1}, {0.6f, 0.5f, -0.1f, 1, 2}}, false, 0.6f, 1, 0, 2},
        {"ignored entity however deep", {{0.1f, 0.5f, -0.1f, 1, 1}, {0.9f, 0.5f, -0.01f, 0, 2}}, true, 0.9f, 0, 5, 2},
        {"nothing kept", {{0.1f, 0.5f, 0.05f, 0, 1}, {0.2f, 0.5f, -5.0f, 1, 1}}, true, 1.1f, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysKit::BoxShape shape{KitVec(1, 1, 1)}; // outlives the world's bodies
        TestWorld w(PhysKit::SmallWorld::Backend::Scripted);
        w.world.GetPhysicWorld()->GetKitWorld()->getCollisionInputRw()->m_tolerance = 10.0f;
        Entity entities[2];
        RecordingPhysic components[2];
        const PhysKit::WorldObject* bodies[2];
        for (int i = 0; i < 2; ++i) {
            entities[i].AddComponent(&components[i]);
            bodies[i] = w.kit.AddBody(&shape, PhysKit::Transform::Identity(), static_cast<Component*>(&components[i]),
                                      i == 0 ? PhysicComponent::kBodyIndexProperty : 0, 0x10005);
        }
        for (const Pt& p : c.points) {
            const PhysKit::CdBody* bodyB = bodies[p.body]->GetCollidable();
            if (p.shapeKey != -1)
                bodyB = w.Scripted()->MakeChildBody(bodyB, &shape, p.shapeKey);
            w.Scripted()->AddPoint({KitVec(p.x, 0, p.z), KitVec(0, 0, 1, p.distance), bodyB});
        }
        SweptSegmentProbe probe;
        probe.GetFilter()->SetLayer(9);
        if (c.ignoreSecond) {
            probe.IgnoreEntity(&entities[1]);
            probe.IgnoreEntity(&entities[1]);
        }
        Place(&probe);
        probe.Sweep(&w.world);
        EXPECT_EQ(w.Scripted()->GetLastFilterInfo(), 9u);
        EXPECT_NEAR(probe.GetBestFraction(), c.fraction, 1e-6f);
        if (c.body < 0) {
            EXPECT_EQ(probe.GetBestComponent(), nullptr);
            EXPECT_EQ(display.m_lines.size(), 2u);
        } else {
            EXPECT_EQ(probe.GetBestComponent(), &components[c.body]);
            EXPECT_EQ(probe.GetBestBodyIndex(), c.bodyIndex);
            EXPECT_EQ(probe.GetBestShapeKey(), c.shapeKey);
            ImpactRecord record;
            record.magnitude = 9.0f;
            probe.FillHitRecord(&record);
            EXPECT_EQ(record.position.x, probe.GetBestPoint().x);
            EXPECT_EQ(record.direction.z, 1.0f);
            EXPECT_EQ(record.magnitude, 0.0f);
            EXPECT_EQ(record.packedKey, (uint32_t(c.bodyIndex) << 16) | uint32_t(c.shapeKey));
            // The contact is marked with a line 10 up.
            ASSERT_EQ(display.m_lines.size(), 3u);
            EXPECT_EQ(display.m_lines[2].colour, 0xFFFFFFFFu);
            EXPECT_EQ(display.m_lines[2].to.z - display.m_lines[2].from.z, 10.0f);
        }
        display.m_lines.clear();
    }
}

TEST_F(SweptProbe, ContactAtAFixedPivotCountsAsTheStart) {
    // The segment turns about A, which does not move: a point at A lies on both
    // segments (0 / 0) and is kept with fraction 0.
    TestWorld w(PhysKit::SmallWorld::Backend::Scripted);
    RecordingPhysic component;
    const PhysKit::WorldObject* body = w.kit.AddBox(1, 1, 1, PhysKit::Transform::Identity(), &component);
    w.Scripted()->AddPoint({KitVec(0, 0, 0), KitVec(0, 0, 1, -0.1f), body->GetCollidable()});
    SweptSegmentProbe probe;
    probe.SetStartSegment(zefVector4::Set3(0, 0, 0), zefVector4::Set3(0, 0, 1));
    probe.SetEndSegment(zefVector4::Set3(0, 0, 0), zefVector4::Set3(1, 0, 0));
    probe.Sweep(&w.world);
    EXPECT_EQ(probe.GetBestFraction(), 0.0f);
    EXPECT_EQ(probe.GetBestComponent(), &component);
}

TEST_F(SweptProbe, IgnoreListKeepsEachEntityOnce) {
    SweptSegmentProbe probe;
    Entity a, b;
    probe.IgnoreEntity(&a);
    probe.IgnoreEntity(&a);
    probe.IgnoreEntity(&b);
    EXPECT_TRUE(probe.IsIgnored(&a));
    EXPECT_TRUE(probe.IsIgnored(&b));
    probe.ClearIgnoredEntities();
    EXPECT_FALSE(probe.IsIgnored(&a));
    probe.IgnoreEntity(&b);
    EXPECT_TRUE(probe.IsIgnored(&b));
    EXPECT_FALSE(probe.IsIgnored(&a));
}

TEST_F(SweptProbe, BulletBoxInTheWayOfABlade) {
    TestWorld w(PhysKit::SmallWorld::Backend::Bullet);
    Entity entity;
    RecordingPhysic component;
    entity.AddComponent(&component);
    w.kit.AddBox(0.5f, 0.5f, 0.5f, PhysKit::SmallWorld::At(0, 0, 0), static_cast<Component*>(&component))
        ->SetProperty(PhysicComponent::kBodyIndexProperty, 1);
    SweptSegmentProbe probe;

    // A vertical blade moves from x = -2 to x = 0 through the box: the contact lies
    // on the box, between the two positions.
    probe.SetStartSegment(zefVector4::Set3(-2, 0, -1), zefVector4::Set3(-2, 0, 1));
    probe.SetEndSegment(zefVector4::Set3(0, 0, -1), zefVector4::Set3(0, 0, 1));
    probe.Sweep(&w.world);
    EXPECT_EQ(probe.GetBestComponent(), &component);
    EXPECT_GT(probe.GetBestFraction(), 0.0f);
    EXPECT_LE(probe.GetBestFraction(), 1.0f);
    EXPECT_EQ(probe.GetBestBodyIndex(), 1);
    EXPECT_LE(std::fabs(probe.GetBestPoint().x), 0.5f + 1e-3f);

    // The same move 3 to the side misses.
    probe.SetStartSegment(zefVector4::Set3(-2, 3, -1), zefVector4::Set3(-2, 3, 1));
    probe.SetEndSegment(zefVector4::Set3(0, 3, -1), zefVector4::Set3(0, 3, 1));
    probe.Sweep(&w.world);
    EXPECT_EQ(probe.GetBestFraction(), 1.1f);
    EXPECT_EQ(probe.GetBestComponent(), nullptr);

    // Ignoring the box's entity hides it.
    probe.IgnoreEntity(&entity);
    probe.SetStartSegment(zefVector4::Set3(-2, 0, -1), zefVector4::Set3(-2, 0, 1));
    probe.SetEndSegment(zefVector4::Set3(0, 0, -1), zefVector4::Set3(0, 0, 1));
    probe.Sweep(&w.world);
    EXPECT_EQ(probe.GetBestComponent(), nullptr);
}

} // namespace
