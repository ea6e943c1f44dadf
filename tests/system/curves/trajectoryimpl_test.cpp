#include "curvestest.h"

#include "engine/world/boundingvolume.h"
#include "engine/world/entity.h"
#include "engine/object/handle.h"
#include "engine/object/initializer.h"
#include "system/curves/trajectorycurve.h"
#include "system/curves/trajectoryiterator.h"
#include "system/curves/trajectorysegment.h"

#include <vector>

namespace {

struct PointSpec {
    zefVector4 position;
    float degreesAboutZ = 0.0f;
    zefVector4 handle1 = zefVector4::Zero();  // absolute ControlPoint1
    zefVector4 handle2 = zefVector4::Zero();  // absolute ControlPoint2
};

struct Sample {
    float param;
    zefVector4 position;
    float degreesAboutZ;
    bool checkTangent;
    zefVector4 tangent;
};

struct GoldenCurve {
    const char* name;
    std::vector<PointSpec> points;
    int32_t blend;
    int32_t orientationType;
    bool closed;
    bool worldTurnedAndMoved;  // world: 90 degrees about z, then +100 on x
    std::vector<Sample> samples;
};

zefMatrix44 TurnedAndMoved() {
    zefMatrix44 world;
    zefQuaternion::ToMatrix(&world, AboutZ(90.0f));
    world.row[3] = zefVector4::Set(100.0f, 0.0f, 0.0f, 1.0f);
    return world;
}

class TrajectoryCurves : public CurvesTest {
protected:
    void Build(TrajectoryImpl* trajectory, const GoldenCurve& c) {
        for (const PointSpec& spec : c.points) {
            TrajectoryPoint* point = NewPoint(spec.position, AboutZ(spec.degreesAboutZ));
            point->SetControlPoint1(spec.handle1);
            point->SetControlPoint2(spec.handle2);
            trajectory->AddPoint(point);
        }
        trajectory->SetTrajectoryBlendType(c.blend);
        trajectory->SetOrientationInterpolationType(c.orientationType);
        trajectory->SetCloseTrajectory(c.closed);
        if (c.worldTurnedAndMoved)
            trajectory->SetWorldMatrix(TurnedAndMoved());
        ASSERT_TRUE(trajectory->Update());
    }
};

TEST_F(TrajectoryCurves, GoldenCurvesGivePositionOrientationAndTangent) {
    const GoldenCurve cases[] = {
        {"linear pair", {{V(0, 0, 0)}, {V(10, 0, 0)}}, Linear, TrajectoryImpl::OIT_Linear, false, false,
         {{0.0f, V(0, 0, 0), 0, true, V(5, 0, 0)}, {0.25f, V(2.5f, 0, 0), 0, true, V(5, 0, 0)},
          {1.0f, V(10, 0, 0), 0, true, V(5, 0, 0)}}},
        {"linear uneven", {{V(0, 0, 0)}, {V(10, 0, 0)}, {V(30, 0, 0)}}, Linear, TrajectoryImpl::OIT_Linear, false, false,
         {{0.5f, V(15, 0, 0), 0, true, V(10, 0, 0)}, {-1.0f, V(0, 0, 0), 0, false, {}},
          {2.0f, V(30, 0, 0), 0, false, {}}}},
        {"closed square", {{V(0, 0, 0)}, {V(1, 0, 0)}, {V(1, 1, 0)}, {V(0, 1, 0)}}, Linear, TrajectoryImpl::OIT_Linear,
         true, false,
         {{0.375f, V(1, 0.5f, 0), 0, true, V(0, 0.5f, 0)}, {0.875f, V(0, 0.5f, 0), 0, true, V(0, -0.5f, 0)},
          {1.0f, V(0, 0, 0), 0, false, {}}}},
        {"catmull-rom collinear", {{V(0, 0, 0)}, {V(1, 0, 0)}, {V(2, 0, 0)}}, CatmullRom, TrajectoryImpl::OIT_Linear,
         false, false,
         {{0.25f, V(0.498962f, 0, 0), 0, true, V(1.147644f, 0, 0)}, {0.5f, V(1, 0, 0), 0, true, V(1, 0, 0)},
          {1.0f, V(2, 0, 0), 0, false, {}}}},
        {"bezier arch", {{V(0, 0, 0), 0, V(0, 0, 0), V(1, 1, 0)}, {V(3, 0, 0), 0, V(2, 1, 0), V(3, 0, 0)}}, Bezier,
         TrajectoryImpl::OIT_Linear, false, false,
         {{0.5f, V(1.5f, 0.75f, 0), 0, true, V(3, 0, 0)}, {0.0f, V(0, 0, 0), 0, true, V(3, 3, 0)}}},
        {"slerp orientations", {{V(0, 0, 0), 0}, {V(10, 0, 0), 90}}, Linear, TrajectoryImpl::OIT_Linear, false, false,
         {{0.5f, V(5, 0, 0), 45, false, {}}, {1.0f, V(10, 0, 0), 90, false, {}}}},
        {"squad orientations about one axis", {{V(0, 0, 0), 0}, {V(10, 0, 0), 90}}, Linear,
         TrajectoryImpl::OIT_Quadratic, false, false,
         {{0.0f, V(0, 0, 0), 0, false, {}}, {0.5f, V(5, 0, 0), 45, false, {}}, {1.0f, V(10, 0, 0), 90, false, {}}}},
        {"sight and up curves", {{V(0, 0, 0), 90}, {V(10, 0, 0), 90}}, Linear, TrajectoryImpl::OIT_UseSight, false,
         false, {{0.5f, V(5, 0, 0), 90, false, {}}}},
        {"in a turned and moved frame", {{V(0, 0, 0)}, {V(10, 0, 0)}}, Linear, TrajectoryImpl::OIT_Linear, false, true,
         {{0.25f, V(100, 2.5f, 0), 90, true, V(0, 5, 0)}}},
    };
    for (const GoldenCurve& c : cases) {
        SCOPED_TRACE(c.name);
        TrajectoryImpl trajectory;
        Build(&trajectory, c);
        for (const Sample& s : c.samples) {
            SCOPED_TRACE(s.param);
            zefVector4 position = zefVector4::Zero(), tangent = zefVector4::Zero();
            zefQuaternion orientation = zefQuaternion::Identity();
            ASSERT_TRUE(trajectory.Evaluate(&position, &orientation, s.param, &tangent));
            ExpectNear(position, s.position);
            EXPECT_EQ(position.w, 0.0f);
            ExpectSameRotation(orientation, AboutZ(s.degreesAboutZ));
            if (s.checkTangent) {
                ExpectNear(tangent, s.tangent);
                EXPECT_EQ(tangent.w, 0.0f);
            }
        }
    }
}

TEST_F(TrajectoryCurves, LengthsAndFractionConversions) {
    TrajectoryImpl trajectory;
    AddPoints(&trajectory, {V(0, 0, 0), V(10, 0, 0), V(30, 0, 0)});
    trajectory.SetTrajectoryBlendType(Linear);
    trajectory.Update();
    EXPECT_FLOAT_EQ(trajectory.GetLength(), 30.0f);
    const TrajectoryCurve& curve = trajectory.GetPositionCurve();
    // Arc 0.5 is a quarter into the second of two segments.
    EXPECT_NEAR(curve.ArcToSegmentFraction(0.5f), 0.625f, 1e-6f);
    EXPECT_NEAR(curve.SegmentToArcFraction(0.625f), 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(curve.SegmentToArcFraction(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(curve.SegmentToArcFraction(0.0f), 0.0f);

    TrajectoryImpl square;
    AddPoints(&square, {V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0)});
    square.SetCloseTrajectory(true);
    square.Update();
    EXPECT_FLOAT_EQ(square.GetLength(), 4.0f);
}

TEST_F(TrajectoryCurves, QuadraticOrientationPassesThroughEveryKeyOrientation) {
    TrajectoryImpl trajectory;
    const zefQuaternion orientations[] = {
        zefQuaternion::Identity(),
        zefQuaternion::FromAxisAngle(V(1, 0, 0), 1.0f),
        zefQuaternion::FromAxisAngle(V(0, 1, 1).GetNormalized(), -0.7f),
        zefQuaternion::FromAxisAngle(V(0, 0, 1), 2.5f),
    };
    const zefVector4 positions[] = {V(0, 0, 0), V(4, 0, 0), V(4, 3, 0), V(10, 3, 2)};
    for (int i = 0; i < 4; ++i)
        trajectory.AddPoint(NewPoint(positions[i], orientations[i]));
    trajectory.SetOrientationInterpolationType(TrajectoryImpl::OIT_Quadratic);
    trajectory.SetTrajectoryBlendType(CatmullRom);
    trajectory.Update();
    float before = 0.0f;
    const TrajectorySegment* segment = trajectory.GetPositionCurve().GetFirst();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        zefVector4 position;
        zefQuaternion orientation;
        ASSERT_TRUE(trajectory.Evaluate(&position, &orientation, before / trajectory.GetLength(), nullptr));
        ExpectSameRotation(orientation, orientations[i], 1e-3f);
        ExpectNear(position, positions[i], 1e-3f);
        if (segment) {
            before += segment->GetLength();
            segment = segment->GetNext();
        }
    }
}

TEST_F(TrajectoryCurves, CatmullRomThroughCollinearPointsStaysOnTheLine) {
    TrajectoryImpl trajectory;
    AddPoints(&trajectory, {V(0, 0, 0), V(1, 2, 0), V(3, 6, 0), V(4, 8, 0)});
    trajectory.SetTrajectoryBlendType(CatmullRom);
    trajectory.Update();
    for (float p = 0.0f; p <= 1.0f; p += 0.05f) {
        zefVector4 position;
        ASSERT_TRUE(trajectory.EvaluatePosition(&position, p, nullptr));
        EXPECT_NEAR(position.y, 2.0f * position.x, 1e-4f) << p;
        EXPECT_NEAR(position.z, 0.0f, 1e-6f);
    }
}

TEST_F(TrajectoryCurves, FewPointsAndDegenerateCurves) {
    TrajectoryImpl empty;
    empty.Update();
    zefVector4 position = V(7, 7, 7);
    zefQuaternion orientation = AboutZ(30);
    EXPECT_FALSE(empty.Evaluate(&position, &orientation, 0.5f, nullptr));
    ExpectNear(position, V(7, 7, 7));
    EXPECT_EQ(empty.GetLength(), 0.0f);
    EXPECT_EQ(empty.ClosestParameter(V(1, 0, 0), 2, nullptr), 0.0f);
    BoundingVolume volume;
    EXPECT_FALSE(empty.GetBoundingBox(&volume));

    // One point: its world transform at every parameter, the tangent untouched.
    TrajectoryImpl single;
    single.AddPoint(NewPoint(V(1, 2, 3), AboutZ(90)));
    single.SetWorldMatrix(TurnedAndMoved());
    single.Update();
    zefVector4 tangent = V(9, 9, 9);
    ASSERT_TRUE(single.Evaluate(&position, &orientation, 0.7f, &tangent));
    ExpectNear(position, V(98, 1, 3));
    ExpectSameRotation(orientation, AboutZ(180));
    ExpectNear(tangent, V(9, 9, 9));

    // Coincident points: a zero-length curve evaluates at its start.
    TrajectoryImpl still;
    AddPoints(&still, {V(2, 2, 2), V(2, 2, 2)});
    still.SetTrajectoryBlendType(CatmullRom);
    still.Update();
    ASSERT_TRUE(still.EvaluatePosition(&position, 0.5f, nullptr));
    ExpectNear(position, V(2, 2, 2));
    EXPECT_EQ(still.GetPositionCurve().ArcToSegmentFraction(0.5f), 0.0f);
    EXPECT_EQ(still.ClosestParameter(V(0, 0, 0), 1, nullptr), 0.0f);
}

TEST_F(TrajectoryCurves, UnknownBlendOrOrientationTypeAddsNothingForIt) {
    TrajectoryImpl trajectory;
    AddPoints(&trajectory, {V(0, 0, 0), V(10, 0, 0)});
    trajectory.SetTrajectoryBlendType(7);
    trajectory.SetOrientationInterpolationType(9);
    trajectory.Update();
    EXPECT_EQ(trajectory.GetPositionCurve().GetSegmentCount(), 0u);
    EXPECT_EQ(trajectory.GetOrientationCurve().GetSegmentCount(), 0u);
    trajectory.SetTrajectoryBlendType(Linear);
    trajectory.Update();
    EXPECT_EQ(trajectory.GetPositionCurve().GetSegmentCount(), 1u);
    // The caller's orientation is kept (normalised).
    zefVector4 position;
    zefQuaternion orientation = AboutZ(30);
    ASSERT_TRUE(trajectory.Evaluate(&position, &orientation, 0.5f, nullptr));
    ExpectSameRotation(orientation, AboutZ(30));
}

struct IteratorCase {
    const char* name;
    int32_t mode;
    float start;
    float deltas[2];
    int deltaCount;
    float parameter;
    int32_t segment;
    int32_t moves;  // of the last advance
    bool reversed;
    float x;  // evaluated position on the line from 0 to 2
};

TEST_F(TrajectoryCurves, IteratorModesOnTwoEqualSegments) {
    TrajectoryImpl trajectory;
    AddPoints(&trajectory, {V(0, 0, 0), V(1, 0, 0), V(2, 0, 0)});
    trajectory.Update();
    const TrajectoryCurve* curve = &trajectory.GetPositionCurve();
    const IteratorCase cases[] = {
        {"loop wraps forward", TrajectoryImpl::Loop, 0.9f, {0.3f}, 1, 0.2f, 0, 1, false, 0.4f},
        {"loop wraps backward", TrajectoryImpl::Loop, 0.1f, {-0.3f}, 1, 0.8f, 1, 1, false, 1.6f},
        {"ping-pong bounces", TrajectoryImpl::PingPong, 0.9f, {0.3f}, 1, 0.8f, 1, 0, true, 1.6f},
        {"ping-pong after the bounce", TrajectoryImpl::PingPong, 0.9f, {0.3f, 0.1f}, 2, 0.7f, 1, 0, true, 1.4f},
        {"once stops at the end", TrajectoryImpl::Once, 0.5f, {0.8f}, 1, 1.0f, 1, 1, false, 2.0f},
        {"once stops at the start", TrajectoryImpl::Once, 0.3f, {-0.5f}, 1, 0.0f, 0, 0, false, 0.0f},
        {"plain step forward", TrajectoryImpl::Once, 0.2f, {0.5f}, 1, 0.7f, 1, 1, false, 1.4f},
        {"plain step backward", TrajectoryImpl::Loop, 0.7f, {-0.5f}, 1, 0.2f, 0, 1, false, 0.4f},
        // The wrapped or bounced parameter lies on the other side of the segment.
        {"loop wrap lands behind", TrajectoryImpl::Loop, 0.2f, {0.9f}, 1, 0.1f, 0, 2, false, 0.2f},
        {"ping-pong bounce lands behind", TrajectoryImpl::PingPong, 0.9f, {0.7f}, 1, 0.4f, 0, 1, true, 0.8f},
        {"loop wrap back lands ahead", TrajectoryImpl::Loop, 0.6f, {-0.7f}, 1, 0.9f, 1, 2, false, 1.8f},
    };
    for (const IteratorCase& c : cases) {
        SCOPED_TRACE(c.name);
        TrajectoryIterator it(curve, c.start, c.mode == TrajectoryImpl::Loop, c.mode == TrajectoryImpl::PingPong);
        int32_t moves = 0;
        for (int i = 0; i < c.deltaCount; ++i)
            moves = it.Advance(c.deltas[i]);
        EXPECT_NEAR(it.GetParameter(), c.parameter, 1e-5f);
        EXPECT_EQ(it.GetSegmentIndex(), c.segment);
        EXPECT_EQ(moves, c.moves);
        EXPECT_EQ(it.IsReversed(), c.reversed);
        zefVector4 value;
        it.Evaluate(&value, nullptr);
        EXPECT_NEAR(value.x, c.x, 1e-4f);
    }
}

TEST_F(TrajectoryCurves, ClosestParameterBracketsAndRefines) {
    TrajectoryImpl trajectory;
    AddPoints(&trajectory, {V(0, 0, 0), V(10, 0, 0)});
    trajectory.Update();
    zefVector4 closest;
    // One level: the start of the one-unit step around the projection (x = 3.55).
    EXPECT_NEAR(trajectory.ClosestParameter(V(3.55f, 2, 0), 1, &closest), 0.3f, 1e-5f);
    EXPECT_NEAR(trajectory.ClosestParameter(V(3.55f, 2, 0), 2, &closest), 0.35f, 1e-4f);
    ExpectNear(closest, V(3.6f, 0, 0), 1e-3f);
    EXPECT_NEAR(trajectory.ClosestParameter(V(-5, 0, 0), 3, nullptr), 0.0f, 1e-6f);

    // The query is a world point: the trajectory's frame is undone first.
    trajectory.SetWorldMatrix(TurnedAndMoved());
    EXPECT_NEAR(trajectory.ClosestParameter(V(98, 3.55f, 0), 2, &closest), 0.35f, 1e-4f);
    ExpectNear(closest, V(100, 3.6f, 0), 1e-3f);
}

TEST_F(TrajectoryCurves, ClosestOrientationParameterFindsTheBestSample) {
    TrajectoryImpl trajectory;
    trajectory.AddPoint(NewPoint(V(0, 0, 0), AboutZ(0)));
    trajectory.AddPoint(NewPoint(V(10, 0, 0), AboutZ(90)));
    trajectory.SetOrientationInterpolationType(TrajectoryImpl::OIT_Linear);
    trajectory.Update();
    EXPECT_NEAR(trajectory.ClosestOrientationParameter(AboutZ(45), 1.0f), 0.5f, 1e-5f);
    EXPECT_NEAR(trajectory.ClosestOrientationParameter(AboutZ(90), 1.0f), 1.0f, 1e-5f);
    // A step that would not advance is replaced, so the walk still ends.
    EXPECT_NEAR(trajectory.ClosestOrientationParameter(AboutZ(90), 0.0f), 1.0f, 1e-5f);
}

TEST_F(TrajectoryCurves, BoundingBoxIsRotatedButNotMoved) {
    TrajectoryImpl trajectory;
    AddPoints(&trajectory, {V(1, 0, 0), V(3, 2, -1), V(2, -1, 4)});
    BoundingVolume volume;
    ASSERT_TRUE(trajectory.GetBoundingBox(&volume));
    EXPECT_EQ(volume.GetKind(), BoundingVolume::kBoxWorldAxes);
    ExpectNear(volume.GetMin(), V(1, -1, -1));
    ExpectNear(volume.GetMax(), V(3, 2, 4));
    trajectory.SetWorldMatrix(TurnedAndMoved());
    ASSERT_TRUE(trajectory.GetBoundingBox(&volume));
    ExpectNear(volume.GetMin(), V(-2, 1, -1));
    ExpectNear(volume.GetMax(), V(1, 3, 4));
}

TEST_F(TrajectoryCurves, DirtyTrackingAndFollowingPoints) {
    TrajectoryImpl trajectory;
    AddPoints(&trajectory, {V(0, 0, 0), V(10, 0, 0)});
    EXPECT_TRUE(trajectory.IsDirty());
    EXPECT_TRUE(trajectory.Update());
    EXPECT_FALSE(trajectory.IsDirty());
    EXPECT_FALSE(trajectory.Update());
    trajectory.SetCloseTrajectory(false);
    EXPECT_TRUE(trajectory.Update());

    Engine::ThreadContext::SetVisibilityMask(~uintptr_t(0));
    auto* entity = static_cast<Entity*>(Engine::CreateInstance<Entity>(0, nullptr));
    zefMatrix44 m = *zefMatrix44::Identity();
    m.row[3] = zefVector4::Set(10, 5, 0, 1);
    entity->SetWorldMatrix(m);
    TrajectoryPoint* last = trajectory.GetPoint(1);
    last->SetReferenceEntity(Handle(entity));
    last->SetUseEntity(true);
    EXPECT_TRUE(trajectory.Update());
    EXPECT_TRUE(trajectory.IsDirty());  // right after the update
    EXPECT_TRUE(trajectory.Update());
    zefVector4 position;
    ASSERT_TRUE(trajectory.EvaluatePosition(&position, 1.0f, nullptr));
    ExpectNear(position, V(10, 5, 0));

    // A removed entity ends the following: nothing keeps the trajectory dirty.
    Object::Delete(entity);
    EXPECT_FALSE(last->IsFollowingEntity());
    EXPECT_FALSE(trajectory.IsDirty());
}

TEST_F(TrajectoryCurves, PointListEditing) {
    TrajectoryImpl trajectory;
    AddPoints(&trajectory, {V(0, 0, 0), V(1, 0, 0), V(2, 0, 0), V(3, 0, 0)});
    EXPECT_EQ(trajectory.GetPoint(2)->GetOwner(), &trajectory);
    trajectory.Update();
    trajectory.RemovePointAt(1);
    EXPECT_TRUE(trajectory.IsDirty());
    ASSERT_EQ(trajectory.GetPointCount(), 3u);
    ExpectNear(trajectory.GetPoint(1)->GetPosition(), V(2, 0, 0));
    trajectory.ResizePoints(2);
    EXPECT_EQ(trajectory.GetPointCount(), 2u);
    trajectory.ResizePoints(3);
    EXPECT_EQ(trajectory.GetPoint(2), nullptr);
    trajectory.Update();  // a null entry is skipped
    EXPECT_FLOAT_EQ(trajectory.GetLength(), 2.0f);
    trajectory.DeleteAllPoints(false);
    EXPECT_EQ(trajectory.GetPointCount(), 0u);
}

TEST_F(TrajectoryCurves, LinkedTrajectoryBracket) {
    TrajectoryImpl other;
    TrajectoryImpl open;
    AddPoints(&open, {V(0, 0, 0), V(1, 0, 0), V(2, 0, 0), V(3, 0, 0)});
    open.Update();
    open.GetPoint(1)->GetLinkedTrajectories().PushBack(&other);
    open.GetPoint(3)->GetLinkedTrajectories().PushBack(&other);
    int32_t before = -1, after = -1;
    float fb = -1, fa = -1;
    ASSERT_TRUE(open.FindLinkedTrajectoryBracket(&other, 0.5f, &before, &after, &fb, &fa));
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 3);
    EXPECT_NEAR(fb, 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(fa, 1.0f, 1e-6f);
    // Exactly on a linked point: both sides are that point.
    ASSERT_TRUE(open.FindLinkedTrajectoryBracket(&other, 1.0f / 3.0f, &before, &after, &fb, &fa));
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    TrajectoryImpl unrelated;
    EXPECT_FALSE(open.FindLinkedTrajectoryBracket(&unrelated, 0.5f, &before, &after, &fb, &fa));

    // Closed: past the last linked point the bracket wraps to the first.
    TrajectoryImpl closed;
    AddPoints(&closed, {V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0)});
    closed.SetCloseTrajectory(true);
    closed.Update();
    closed.GetPoint(1)->GetLinkedTrajectories().PushBack(&other);
    closed.GetPoint(2)->GetLinkedTrajectories().PushBack(&other);
    before = after = -1;
    ASSERT_TRUE(closed.FindLinkedTrajectoryBracket(&other, 0.9f, &before, &after, &fb, &fa));
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 1);
    before = after = -1;
    ASSERT_TRUE(closed.FindLinkedTrajectoryBracket(&other, 0.1f, &before, &after, &fb, &fa));
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 1);
}

TEST_F(TrajectoryCurves, LinkedPointFractions) {
    Engine::ThreadContext::SetVisibilityMask(~uintptr_t(0));
    TrajectoryImpl elsewhere;
    AddPoints(&elsewhere, {V(0, 5, 0), V(1, 5, 0)});
    TrajectoryPoint* a = elsewhere.GetPoint(0);
    TrajectoryPoint* b = elsewhere.GetPoint(1);
    TrajectoryImpl closed;
    AddPoints(&closed, {V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0)});
    closed.SetCloseTrajectory(true);
    closed.Update();
    closed.GetPoint(0)->GetLinkedPathPoints().ResizeCopyConstruct(1, Handle(b));
    closed.GetPoint(2)->GetLinkedPathPoints().ResizeCopyConstruct(1, Handle(a));
    float fa = -1, fb = -1;
    ASSERT_TRUE(closed.FindLinkedPointFractions(a, b, &fa, &fb));
    EXPECT_NEAR(fa, 0.5f, 1e-6f);
    EXPECT_NEAR(fb, 1.0f, 1e-6f);  // the first point is visited again at 1
    TrajectoryPoint* stranger = NewPoint(V(0, 0, 0));
    EXPECT_FALSE(closed.FindLinkedPointFractions(a, stranger, &fa, &fb));
    Object::Delete(stranger);
}

TEST_F(TrajectoryCurves, CloneRebuildsAndMapsLinks) {
    auto* source = static_cast<TrajectoryImpl*>(Engine::CreateInstance<TrajectoryImpl>(0, nullptr));
    AddPoints(source, {V(0, 0, 0), V(4, 0, 0), V(4, 3, 0)});
    source->SetTrajectoryBlendType(CatmullRom);
    source->SetCloseTrajectory(true);
    TrajectoryImpl outside;
    source->GetPoint(1)->GetLinkedTrajectories().PushBack(source);
    source->GetPoint(1)->GetLinkedTrajectories().PushBack(&outside);
    source->Update();

    ASSERT_TRUE(Engine::Initializer::PushContext(0, 0));
    auto* copy = static_cast<TrajectoryImpl*>(source->Clone(nullptr));
    Engine::Initializer::PopContext();
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetPointCount(), 3u);
    EXPECT_EQ(copy->GetTrajectoryBlendType(), CatmullRom);
    EXPECT_TRUE(copy->GetCloseTrajectory());
    EXPECT_EQ(copy->GetPoint(0)->GetOwner(), copy);
    const SmallArray<TrajectoryImpl*>& links = copy->GetPoint(1)->GetLinkedTrajectories();
    ASSERT_EQ(links.GetSize(), 2u);
    EXPECT_EQ(links[0], copy);
    EXPECT_EQ(links[1], &outside);
    EXPECT_FLOAT_EQ(copy->GetLength(), source->GetLength());
    for (float p : {0.0f, 0.3f, 0.77f}) {
        zefVector4 a, b;
        ASSERT_TRUE(source->EvaluatePosition(&a, p, nullptr));
        ASSERT_TRUE(copy->EvaluatePosition(&b, p, nullptr));
        ExpectNear(a, b, 1e-6f);
    }
    Object::Delete(copy);
    Object::Delete(source);
}

} // namespace

namespace {

TEST_F(TrajectoryCurves, NotificationHookRebuildsInPhasesZeroAndTwo) {
    const ClassDescriptor* d = TrajectoryImpl::GetStaticClassDescriptor();
    ASSERT_NE(d->initialise, nullptr);
    for (uint32_t phase : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(phase);
        TrajectoryImpl trajectory;
        AddPoints(&trajectory, {V(0, 0, 0), V(5, 0, 0)});
        d->initialise(&trajectory, phase, nullptr);
        EXPECT_EQ(trajectory.GetPositionCurve().IsComputed(), phase == 0 || phase == 2);
    }
}

} // namespace
