#include "curvetestworld.h"
#include "curvevectors.h"

#include "engine/world/boundingvolume.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "system/curves/splinepath.h"
#include "system/curves/splinetestcomponent.h"

#include <initializer_list>
#include <memory>

namespace {

SplinePoint* MakePoint(float x, std::initializer_list<float> samples) {
    SplinePoint* p = SplinePoint::Create();
    p->m_position = zefVector3::Set(x, 0.0f, 0.0f);
    for (float s : samples)
        p->m_subPoints.PushBack(V(s, 0, 0));
    return p;
}

// A straight road along x: control point i at x = 10·i with samples at 10·i and 10·i + 5.
std::unique_ptr<SplinePath> MakeRoad(uint32_t points) {
    auto path = std::make_unique<SplinePath>();
    for (uint32_t i = 0; i < points; ++i) {
        const float x = 10.0f * float(i);
        path->AddPoint(MakePoint(x, {x, x + 5.0f}));
    }
    return path;
}

void ExpectNear4(const zefVector4& a, const zefVector4& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
    EXPECT_NEAR(a.w, b.w, 1e-4f);
}

using SplinePathTest = CurveTestWorld;

} // namespace

TEST_F(SplinePathTest, ClosestPointTableWithHintsAndNullEntries) {
    auto road = MakeRoad(10); // control points at 0 ... 90
    // Slots: 0 at x 0, 1 null, 2 at 20, 3 at 30, 4 null.
    auto holes = std::make_unique<SplinePath>();
    holes->AddPoint(MakePoint(0.0f, {0.0f, 5.0f}));
    holes->AddPoint(nullptr);
    holes->AddPoint(MakePoint(20.0f, {20.0f, 25.0f}));
    holes->AddPoint(MakePoint(30.0f, {30.0f, 35.0f}));
    holes->AddPoint(nullptr);
    auto empty = std::make_unique<SplinePath>();

    const zefVector4 untouched = V(-7, -7, -7);
    const zefVector4 alongX = V(1, 0, 0);
    struct Case {
        const char* name;
        const SplinePath* path;
        zefVector4 position;
        bool hinted;
        SplineIndex hint;
        uint32_t point, subPoint;
        zefVector4 result;
        zefVector4 direction;
    };
    const Case cases[] = {
        {"no hint", road.get(), V(23, 4, 0), false, {}, 2, 1, V(23, 0, 0), alongX},
        {"no hint: the last control point is never chosen; projection beyond the edge", road.get(), V(200, 0, 0),
         false, {}, 8, 1, V(200, 0, 0), alongX},
        {"hint looks at five control points only", road.get(), V(85, 0, 0), true, {0, 0}, 4, 1, V(85, 0, 0), alongX},
        {"hint near the end", road.get(), V(88, 0, 0), true, {7, 0}, 8, 1, V(88, 0, 0), alongX},
        {"hint at the count counts as none", road.get(), V(23, 4, 0), true, {10, 0}, 2, 1, V(23, 0, 0), alongX},
        {"hint far out of range counts as none", road.get(), V(23, 4, 0), true, {1000000, 3}, 2, 1, V(23, 0, 0),
         alongX},
        {"last sample of the last point: the sample, direction untouched", road.get(), V(99, 0, 0), true, {9, 0}, 9,
         1, V(95, 0, 0), untouched},
        {"equal samples: the first wins", road.get(), V(22.5f, 0, 0), false, {}, 2, 0, V(22.5f, 0, 0), alongX},
        {"previous point's sample only when strictly nearer", road.get(), V(17.5f, 0, 0), false, {}, 2, 0,
         V(17.5f, 0, 0), alongX},
        {"null entries skipped, null previous point", holes.get(), V(12, 1, 0), false, {}, 2, 0, V(12, 0, 0), alongX},
        {"hint on a null entry; null next point ends the edge", holes.get(), V(34, 0, 0), true, {1, 0}, 3, 1,
         V(35, 0, 0), untouched},
        {"hint on a trailing null entry: the previous point's samples", holes.get(), V(31, 0, 0), true, {4, 0}, 3, 0,
         V(31, 0, 0), alongX},
        {"no points", empty.get(), V(1, 2, 3), false, {}, 0, 0, V(0, 0, 0), untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SplineIndex index;
        index.m_point = 77;
        index.m_subPoint = 77;
        zefVector4 direction = untouched;
        const zefVector4 result = c.path->GetClosestPoint(c.position, &index, &direction, c.hinted ? &c.hint : nullptr);
        EXPECT_EQ(index.m_point, c.point);
        EXPECT_EQ(index.m_subPoint, c.subPoint);
        ExpectNear4(result, c.result);
        ExpectNear4(direction, c.direction);
    }
}

TEST_F(SplinePathTest, HandlesFollowTheirPointAndBoundingSphereReachesEveryPoint) {
    SplinePoint point;
    ExpectNear4(V(point.m_incomingTangent.m_position.x, point.m_incomingTangent.m_position.y, 0), V(1, 0, 0));
    point.SetPosition(zefVector3::Set(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(point.m_incomingTangent.m_position, zefVector3::Set(2.0f, 2.0f, 3.0f));
    EXPECT_EQ(point.m_outgoingTangent.m_position, zefVector3::Set(1.0f, 3.0f, 3.0f));

    Entity owner;
    owner.SetWorldMatrix(zefMatrix44::MakeTranslation(V(100, 0, 0)));
    auto path = std::make_unique<SplinePath>();
    owner.AddComponent(path.get());
    path->AddPoint(MakePoint(100.5f, {}));
    BoundingVolume volume;
    volume.SetKind(BoundingVolume::kBoxWorldAxes);
    ASSERT_TRUE(path->GetBoundingVolume(&volume));
    EXPECT_EQ(volume.GetKind(), BoundingVolume::kSphere);
    EXPECT_EQ(volume.GetRadius(), 1.0f);
    ExpectNear4(volume.GetCentre(), V(0, 0, 0));
    path->AddPoint(MakePoint(97.0f, {}));
    path->AddPoint(MakePoint(104.0f, {}));
    ASSERT_TRUE(path->GetBoundingVolume(&volume));
    EXPECT_FLOAT_EQ(volume.GetRadius(), 4.0f);
}

TEST_F(SplinePathTest, CloneCopiesPointsAndNullSlotsIntoAnyTarget) {
    auto source = MakeRoad(3);
    source->GetPoint(1)->SetPointFlag(true);
    source->AddPoint(nullptr);
    auto target = MakeRoad(6); // surplus points of the target are destroyed
    ASSERT_EQ(source->Clone(target.get()), target.get());
    ASSERT_EQ(target->GetPointCount(), 4u);
    EXPECT_EQ(target->GetPoint(3), nullptr);
    EXPECT_TRUE(target->GetPoint(1)->GetPointFlag());
    EXPECT_NE(target->GetPoint(1), source->GetPoint(1));
    ASSERT_EQ(target->GetPoint(2)->m_subPoints.GetSize(), 2u);
    EXPECT_EQ(target->GetPoint(2)->m_subPoints[1].x, 25.0f);

    SplinePath* fresh = static_cast<SplinePath*>(source->Clone(nullptr));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetPointCount(), 4u);
    Object::Delete(fresh);
}

// Stored data finds these members by the stated ids, not by the CRC-32 of their names.
TEST_F(SplinePathTest, RegisteredClassesCarryTheStatedIds) {
    struct Case {
        const char* className;
        uint32_t propertyID;
    };
    const Case cases[] = {
        {"SplinePoint", 0x703529b3u},        {"SplineCurvePoint", 0x868849dcu}, {"SplineCurvePoint", 0x1aecf512u},
        {"SplineCurve", 0xa49368ccu},        {"SplineCurve", 0x3755ca21u},
        {"PathDeformer", 0x4fb628d8u},       {"PathDeformer", 0xa0cce0e4u},     {"PathDeformer", 0x6e001dbcu},
        {"PathDeformerCommunicationZone", 0x6ac97d31u}, {"PathDeformerCommunicationZone", 0x70f9c796u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        const ClassDescriptor* d = ClassManager::FindClass(Crc32::HashString(c.className));
        ASSERT_NE(d, nullptr);
        bool found = false;
        for (uint32_t i = 0; i < d->propertyCount; ++i)
            found = found || d->properties[i].propertyID == c.propertyID;
        EXPECT_TRUE(found);
    }
    EXPECT_EQ(SplinePath::kClassID, 0x316e4710u);
    EXPECT_EQ(Crc32::HashStringConst("SplinePath"), 0x316e4710u);
    EXPECT_EQ(Crc32::HashStringConst("SplineCurve"), 0xdaab6a8eu);
}

TEST_F(SplinePathTest, TestComponentClonesItsCurve) {
    const ClassDescriptor* d = ClassManager::FindClass(0x872e6ccdu);
    ASSERT_NE(d, nullptr);
    EXPECT_NE(d->classFlags & 0x1000u, 0u);
    SplineTestComponent* source = static_cast<SplineTestComponent*>(Engine::CreateInstance<SplineTestComponent>(0, nullptr));
    source->GetCurve().AddPoint(V(1, 2, 3));
    source->GetCurve().SetLength(9.0f);
    SplineTestComponent* copy = static_cast<SplineTestComponent*>(source->Clone(nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetCurve().GetPointCount(), 1u);
    EXPECT_EQ(copy->GetCurve().GetLength(), 9.0f);
    Object::Delete(copy);
    Object::Delete(source);
}
