#include "platform/physkit/bulletworld.h"
#include "platform/physkit/cdpointcollector.h"
#include "platform/physkit/convexshapes.h"
#include "platform/physkit/debugdisplay.h"
#include "platform/physkit/listshape.h"
#include "platform/physkit/scriptedworld.h"
#include "platform/physkit/smallworld.h"
#include "platform/physkit/threadmemory.h"
#include "platform/physkit/triangleshape.h"
#include "platform/physkit/worldobject.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using namespace PhysKit;

constexpr uint32_t kBodyIndexKey = 0x1D1D1D1D;

// Installs kit memory for the test's thread and checks that all of it came back.
class KitMemory : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ThreadMemory::InitThread()); }
    void TearDown() override {
        EXPECT_EQ(ThreadMemory::Current()->GetBytesInUse(), 0u);
        EXPECT_EQ(ThreadMemory::Current()->GetBlocksInUse(), 0u);
        ThreadMemory::QuitThread();
    }
};

// Keeps every point as it came; the child bodies live only during the query, so what
// the tests read of them is copied here.
struct Recorder : CdPointCollector {
    struct Seen {
        CdPoint point;
        const Collidable* rootB;
        int32_t keyB, keyA, parentKeyB;
        const CdBody* parentA;
    };
    void addCdPoint(const CdPoint& p) override {
        seen.push_back(Seen{p, p.m_cdBodyB->GetRootCollidable(), p.m_cdBodyB->m_shapeKey, p.m_cdBodyA->m_shapeKey,
                            p.m_cdBodyB->m_parent != nullptr ? p.m_cdBodyB->m_parent->m_shapeKey : -2, p.m_cdBodyA->m_parent});
    }
    std::vector<Seen> seen;
};

Collidable Probe(const Shape* shape, const Transform* motion) {
    Collidable c;
    c.m_shape = shape;
    c.m_motion = motion;
    c.SetOwner(&c);
    return c;
}

TEST_F(KitMemory, ShapesCountReferencesAndFreeThemselves) {
    TriangleShape a, b;
    EXPECT_EQ(a.GetType(), ShapeType::Triangle);
    EXPECT_EQ(static_cast<int32_t>(a.GetType()), 3);
    EXPECT_EQ(a.GetReferenceCount(), 1);
    EXPECT_EQ(a.GetRadius(), 0.0f);
    EXPECT_EQ(a.GetWeldingInfo(), 0);
    EXPECT_EQ(a.GetWeldingType(), 6);
    EXPECT_FALSE(a.IsExtruded());
    EXPECT_EQ(a.GetExtrusion().x, 0.0f);
    EXPECT_EQ(a.GetVertex(2).z, 0.0f);

    const Shape* children[2] = {&a, &b};
    ListShape* list = Create<ListShape>(children, 2, ListShape::kReferenceIncrement);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ThreadMemory::Current()->GetBlocksInUse(), 1u);
    EXPECT_EQ(list->GetChildCount(), 2);
    EXPECT_EQ(list->GetChild(1), &b);
    EXPECT_EQ(list->GetChild(2), nullptr);
    EXPECT_EQ(a.GetReferenceCount(), 2);
    list->AddReference();
    list->RemoveReference();
    EXPECT_EQ(ThreadMemory::Current()->GetBlocksInUse(), 1u);
    list->RemoveReference(); // freed at zero, children released
    EXPECT_EQ(ThreadMemory::Current()->GetBlocksInUse(), 0u);
    EXPECT_EQ(a.GetReferenceCount(), 1);

    ListShape ignoring(children, 2, ListShape::kReferenceIgnore);
    EXPECT_EQ(b.GetReferenceCount(), 1);
}

TEST(PhysKit, WorldObjectOwnerAndProperties) {
    SphereShape sphere(1.0f);
    {
        WorldObject o(&sphere, SmallWorld::At(1, 2, 3));
        EXPECT_EQ(sphere.GetReferenceCount(), 2);
        EXPECT_EQ(o.GetCollidable()->GetOwner(), &o);
        EXPECT_EQ(o.GetCollidable()->m_shapeKey, kInvalidShapeKey);
        EXPECT_EQ(o.GetCollidable()->m_quality, 0xFF);
        EXPECT_EQ(o.GetCollidable()->m_allowedPenetrationDepth, -1.0f);
        EXPECT_EQ(o.GetCollidable()->m_motion->rows[3].y, 2.0f);
        EXPECT_FALSE(o.HasProperty(kBodyIndexKey));
        EXPECT_EQ(o.GetProperty(kBodyIndexKey), 0u);
        o.SetProperty(kBodyIndexKey, 7);
        o.SetProperty(kBodyIndexKey, 9);
        EXPECT_EQ(o.GetProperty(kBodyIndexKey), 9u);
        o.RemoveProperty(kBodyIndexKey);
        EXPECT_FALSE(o.HasProperty(kBodyIndexKey));
    }
    EXPECT_EQ(sphere.GetReferenceCount(), 1);
    Collidable probe = Probe(&sphere, nullptr);
    EXPECT_EQ(probe.GetOwner(), &probe);
}

TEST(PhysKit, RotationFromQuaternionGivesAxisImages) {
    const float s = std::sqrt(0.5f);
    const float quarterTurnZ[4] = {0, 0, s, s};
    Transform t = SmallWorld::At(5, 0, 0);
    t.SetRotation(quarterTurnZ);
    EXPECT_NEAR(t.rows[0].y, 1.0f, 1e-6f); // x turns to y
    EXPECT_NEAR(t.rows[1].x, -1.0f, 1e-6f);
    EXPECT_NEAR(t.rows[2].z, 1.0f, 1e-6f);
    EXPECT_EQ(t.rows[3].x, 5.0f);
    const Vector4 p = t.TransformPoint(Vector4{1, 0, 0, 0});
    EXPECT_NEAR(p.x, 5.0f, 1e-6f);
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);
}

TEST_F(KitMemory, AllPointsCollectorGrowsBeyondItsInlineRoom) {
    EXPECT_EQ(std::bit_cast<uint32_t>(CdPointCollector::kNoEarlyOut), 0x7F7FFFEEu);
    SphereShape shape(1.0f);
    Collidable a = Probe(&shape, nullptr);
    WorldObject target(&shape, Transform::Identity());
    CdBody child;
    child.m_shape = &shape;
    child.m_shapeKey = 4;
    child.m_parent = target.GetCollidable();
    AllCdPointCollector all;
    for (int i = 0; i < 20; ++i)
        all.addCdPoint(CdPoint{Vector4{float(i), 0, 0, 0}, Vector4{0, 0, 1, -0.5f}, &a, i % 2 ? &child : target.GetCollidable()});
    ASSERT_EQ(all.GetNumHits(), 20u);
    EXPECT_GT(ThreadMemory::Current()->GetBlocksInUse(), 0u);
    for (uint32_t i = 0; i < 20; ++i) {
        EXPECT_EQ(all.GetHits()[i].m_position.x, float(i));
        EXPECT_EQ(all.GetHits()[i].m_rootCollidableB, target.GetCollidable());
        EXPECT_EQ(all.GetHits()[i].m_shapeKeyB, i % 2 ? 4 : -1);
        EXPECT_EQ(all.GetHits()[i].m_rootCollidableA, &a);
    }
    all.m_earlyOutDistance = 1.0f;
    all.reset();
    EXPECT_EQ(all.GetNumHits(), 0u);
    EXPECT_EQ(all.m_earlyOutDistance, CdPointCollector::kNoEarlyOut);
}

TEST(PhysKit, ScriptedWorldHandsOutItsScript) {
    SphereShape leaf(1.0f); // outlives the bodies that hold it
    SmallWorld small(SmallWorld::Backend::Scripted);
    ScriptedWorld* w = small.GetScripted();
    ASSERT_NE(w, nullptr);
    int component = 0;
    WorldObject* body = small.AddBody(&leaf, Transform::Identity(), &component, kBodyIndexKey, 3);
    WorldObject* grouped = small.AddBody(&leaf, Transform::Identity(), nullptr);
    grouped->GetCollidableRw()->m_collisionFilterInfo = 5u << 16;
    // A chain two levels deep: the element key sits on the grandparent of the leaf.
    const CdBody* element = w->MakeChildBody(body->GetCollidable(), &leaf, 12);
    const CdBody* part = w->MakeChildBody(element, &leaf, 1);
    w->AddPoint({Vector4{1, 0, 0, 0}, Vector4{0, 0, 1, -0.25f}, part, 2});
    w->AddPoint({Vector4{2, 0, 0, 0}, Vector4{0, 0, 1, 0.5f}, body->GetCollidable()}); // beyond the tolerance
    w->AddPoint({Vector4{3, 0, 0, 0}, Vector4{1, 0, 0, 0.05f}, body->GetCollidable()});
    w->AddPoint({Vector4{4, 0, 0, 0}, Vector4{1, 0, 0, 0.0f}, grouped->GetCollidable()});

    SphereShape probeShape(0.5f);
    const Transform place = SmallWorld::At(0, 0, 7);
    Collidable probe = Probe(&probeShape, &place);
    probe.m_collisionFilterInfo = (5u << 16) | 20u; // same system group as `grouped`
    int hookRuns = 0;
    w->SetOnQuery([&](const Collidable& c) {
        EXPECT_EQ(&c, &probe);
        ++hookRuns;
    });
    Recorder rec;
    w->getClosestPoints(probe, *w->getCollisionInput(), rec);
    EXPECT_EQ(hookRuns, 1);
    EXPECT_EQ(w->GetQueryCount(), 1u);
    EXPECT_EQ(w->GetLastFilterInfo(), probe.m_collisionFilterInfo);
    EXPECT_EQ(w->GetLastTransform().rows[3].z, 7.0f);
    ASSERT_EQ(rec.seen.size(), 2u);
    EXPECT_EQ(rec.seen[0].point.m_position.x, 1.0f);
    EXPECT_EQ(rec.seen[0].rootB, body->GetCollidable());
    EXPECT_EQ(rec.seen[0].keyB, 1);
    EXPECT_EQ(rec.seen[0].parentKeyB, 12);
    EXPECT_EQ(rec.seen[0].keyA, 2);
    EXPECT_EQ(rec.seen[0].parentA, &probe);
    EXPECT_EQ(rec.seen[1].point.m_position.x, 3.0f);
    EXPECT_EQ(rec.seen[1].keyA, kInvalidShapeKey);
    auto* owner = static_cast<WorldObject*>(rec.seen[1].rootB->GetOwner());
    EXPECT_EQ(owner, body);
    EXPECT_EQ(owner->GetUserData(), &component);
    EXPECT_EQ(owner->GetProperty(kBodyIndexKey), 3u);

    // The early-out distance cuts separated points.
    rec.seen.clear();
    rec.m_earlyOutDistance = 0.0f;
    w->getClosestPoints(probe, *w->getCollisionInput(), rec);
    EXPECT_EQ(rec.seen.size(), 1u);
}

TEST_F(KitMemory, BulletWorldMeasuresRealGeometry) {
    SmallWorld small(SmallWorld::Backend::Bullet);
    int boxComponent = 0, ballComponent = 0;
    small.AddBox(1, 1, 1, SmallWorld::At(0, 0, 0), &boxComponent);
    small.AddSphere(0.5f, SmallWorld::At(10, 0, 0), &ballComponent);
    World* w = small.GetWorld();

    SphereShape probeShape(0.5f);
    struct Case {
        const char* name;
        float x;
        size_t points;
        float distance;
    } cases[] = {
        {"penetrating the box", 1.3f, 1, -0.2f},
        {"separated within the tolerance", 1.55f, 1, 0.05f},
        {"beyond the tolerance", 1.7f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Transform place = SmallWorld::At(c.x, 0, 0);
        Collidable probe = Probe(&probeShape, &place);
        Recorder rec;
        w->getClosestPoints(probe, *w->getCollisionInput(), rec);
        ASSERT_EQ(rec.seen.size(), c.points);
        if (c.points == 0)
            continue;
        const CdPoint& p = rec.seen[0].point;
        EXPECT_NEAR(p.GetDistance(), c.distance, 1e-3f);
        EXPECT_NEAR(p.m_separatingNormal.x, 1.0f, 1e-3f); // from the box towards the probe
        EXPECT_NEAR(p.m_position.x, 1.0f, 1e-3f);          // on the box's surface
        EXPECT_EQ(static_cast<WorldObject*>(rec.seen[0].rootB->GetOwner())->GetUserData(), &boxComponent);
    }

    // A quad of two triangles in a list touching the ball: the child index is body A's key.
    TriangleShape t0(Vector4{9, -1, 0.4f, 0}, Vector4{11, -1, 0.4f, 0}, Vector4{9, 1, 0.4f, 0});
    TriangleShape t1(Vector4{11, 1, 0.4f, 0}, Vector4{9, 1, 0.4f, 0}, Vector4{11, -1, 0.4f, 0});
    const Shape* children[2] = {&t0, &t1};
    ListShape quad(children, 2);
    const Transform id = Transform::Identity();
    Collidable probe = Probe(&quad, &id);
    Recorder rec;
    w->getClosestPoints(probe, *w->getCollisionInput(), rec);
    ASSERT_FALSE(rec.seen.empty());
    for (const auto& s : rec.seen) {
        EXPECT_TRUE(s.keyA == 0 || s.keyA == 1);
        EXPECT_EQ(s.parentA, &probe);
        EXPECT_LT(s.point.GetDistance(), 0.0f);
        EXPECT_NEAR(s.point.GetDistance(), -0.1f, 2e-3f);
        EXPECT_EQ(static_cast<WorldObject*>(s.rootB->GetOwner())->GetUserData(), &ballComponent);
    }
    // The same system group never collides.
    probe.m_collisionFilterInfo = 3u << 16;
    for (WorldObject* o : w->GetEntities())
        o->GetCollidableRw()->m_collisionFilterInfo = 3u << 16;
    rec.seen.clear();
    w->getClosestPoints(probe, *w->getCollisionInput(), rec);
    EXPECT_TRUE(rec.seen.empty());
}

TEST(PhysKit, QueriesOverlapOnSeveralThreads) {
    for (SmallWorld::Backend backend : {SmallWorld::Backend::Bullet, SmallWorld::Backend::Scripted}) {
        SphereShape probeShape(0.5f); // outlives the worlds' bodies
        SmallWorld small(backend);
        int component = 0;
        WorldObject* box = small.AddBox(1, 1, 1, SmallWorld::At(0, 0, 0), &component);
        if (ScriptedWorld* w = small.GetScripted())
            w->AddPoint({Vector4{1, 0, 0, 0}, Vector4{1, 0, 0, -0.2f}, box->GetCollidable()});
        for (int threads : {2, 4}) {
            SCOPED_TRACE(threads);
            std::vector<std::thread> workers;
            std::vector<int> counts(static_cast<size_t>(threads), 0);
            for (int t = 0; t < threads; ++t)
                workers.emplace_back([&, t] {
                    const Transform place = SmallWorld::At(1.3f, 0, 0);
                    Collidable probe = Probe(&probeShape, &place);
                    for (int i = 0; i < 50; ++i) {
                        Recorder rec;
                        small.GetWorld()->getClosestPoints(probe, *small.GetWorld()->getCollisionInput(), rec);
                        counts[static_cast<size_t>(t)] += static_cast<int>(rec.seen.size());
                    }
                });
            for (std::thread& w : workers)
                w.join();
            for (int c : counts)
                EXPECT_EQ(c, 50);
        }
    }
}

TEST_F(KitMemory, BulletWorldReportsChildKeysAndCapsules) {
    BoxShape left(Vector4{1, 1, 1, 0}), right(Vector4{1, 1, 1, 0});
    // Children share the body's frame; the second box is never touched.
    TriangleShape floor(Vector4{-10, -10, -3, 0}, Vector4{10, -10, -3, 0}, Vector4{0, 10, -3, 0});
    const Shape* children[3] = {&left, &right, &floor};
    ListShape list(children, 3);
    CapsuleShape capsule(Vector4{0, 0, 0, 0}, Vector4{0, 0, 4, 0}, 0.5f);
    SphereShape probeShape(0.5f);
    {
        SmallWorld small(SmallWorld::Backend::Bullet);
        int compound = 0, pole = 0;
        WorldObject* body = small.AddBody(&list, SmallWorld::At(0, 0, 0), &compound, kBodyIndexKey, 2);
        small.AddBody(&capsule, SmallWorld::At(20, 0, 0), &pole);
        World* w = small.GetWorld();
        const struct { const char* name; Vector4 at; void* owner; int32_t keyB; } cases[] = {
            {"first child", Vector4{0, 0, 1.3f, 0}, &compound, 0},
            {"the triangle child", Vector4{0, -5, -2.7f, 0}, &compound, 2},
            {"capsule side", Vector4{20.8f, 0, 2, 0}, &pole, kInvalidShapeKey},
            {"capsule cap", Vector4{20, 0, 4.8f, 0}, &pole, kInvalidShapeKey},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            Transform place = SmallWorld::At(c.at.x, c.at.y, c.at.z);
            Collidable probe = Probe(&probeShape, &place);
            Recorder rec;
            w->getClosestPoints(probe, *w->getCollisionInput(), rec);
            ASSERT_FALSE(rec.seen.empty());
            const auto& s = rec.seen[0];
            EXPECT_EQ(static_cast<WorldObject*>(s.rootB->GetOwner())->GetUserData(), c.owner);
            EXPECT_EQ(s.keyB, c.keyB);
            EXPECT_NEAR(s.point.GetDistance(), -0.2f, 2e-3f);
            if (c.keyB != kInvalidShapeKey) {
                EXPECT_EQ(static_cast<WorldObject*>(s.rootB->GetOwner()), body);
                EXPECT_EQ(body->GetProperty(kBodyIndexKey), 2u);
            }
        }
    }
    EXPECT_EQ(list.GetReferenceCount(), 1); // the body gave its reference back
    EXPECT_EQ(left.GetReferenceCount(), 2); // its own and the list's
}

TEST_F(KitMemory, ObjectsLeaveTheirWorld) {
    SphereShape s(1.0f);
    WorldObject o(&s, Transform::Identity());
    {
        BulletWorld w;
        EXPECT_TRUE(w.AddEntity(&o));
        EXPECT_FALSE(w.AddEntity(&o));
        EXPECT_EQ(o.GetWorld(), &w);
    }
    EXPECT_EQ(o.GetWorld(), nullptr);
    ScriptedWorld sw;
    EXPECT_FALSE(sw.RemoveEntity(&o));
    EXPECT_TRUE(sw.AddEntity(&o));
    EXPECT_TRUE(sw.RemoveEntity(&o));
}

TEST(PhysKit, DebugLinesGoToTheInstalledDisplay) {
    DisplayLine(Vector4{0, 0, 0, 0}, Vector4{1, 0, 0, 0}, 0xFFFFFF00u, 0); // none installed: nothing
    RecordingDebugDisplay display;
    DebugDisplay::SetInstance(&display);
    DisplayLine(Vector4{0, 0, 0, 0}, Vector4{1, 0, 0, 0}, 0xFFFF0000u, 0);
    DebugDisplay::SetInstance(nullptr);
    DisplayLine(Vector4{0, 0, 0, 0}, Vector4{1, 0, 0, 0}, 0xFFFFFFFFu, 0);
    ASSERT_EQ(display.m_lines.size(), 1u);
    EXPECT_EQ(display.m_lines[0].colour, 0xFFFF0000u);
    EXPECT_EQ(display.m_lines[0].to.x, 1.0f);
}

TEST(PhysKit, ThreadMemoryIsPerThread) {
    EXPECT_EQ(ThreadMemory::Current(), nullptr);
    ASSERT_TRUE(ThreadMemory::InitThread());
    EXPECT_FALSE(ThreadMemory::InitThread());
    ThreadMemory* mine = ThreadMemory::Current();
    ThreadMemory* other = mine;
    std::thread t([&] {
        other = ThreadMemory::Current();
        void* block = KitAllocate(32); // no memory on this thread: plain malloc
        KitFree(block, 32);
    });
    t.join();
    EXPECT_EQ(other, nullptr);
    void* block = KitAllocate(48);
    EXPECT_EQ(mine->GetBytesInUse(), 48u);
    KitFree(block, 48);
    EXPECT_EQ(mine->GetBytesInUse(), 0u);
    ThreadMemory::QuitThread();
    EXPECT_EQ(ThreadMemory::Current(), nullptr);
}

} // namespace
