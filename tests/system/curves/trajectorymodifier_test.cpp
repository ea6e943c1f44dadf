#include "curvestest.h"

#include "camera/camerastate.h"
#include "camera/cameratrajectory.h"
#include "engine/object/initializer.h"

namespace {

inline zefQuaternion AboutX(float degrees) {
    const float half = degrees * 3.14159265358979f / 360.0f;
    return zefQuaternion::Set(std::sin(half), 0.0f, 0.0f, std::cos(half));
}

TEST(DampedVectorSteps, CriticallyDampedSpring) {
    SpringDampingMethod spring;
    CriticallyDampedVector v;
    v.SetDampingMethod(&spring);
    v.SnapTo(V(1, 0, 0));
    v.SetTarget(V(0, 0, 0));
    v.SetLastTime(0.0f);
    // omega 15, dt 1/30: x = 0.5, e = 1 / 1.649375.
    const zefVector4 value = v.UpdateAt(1.0f / 30.0f);
    EXPECT_NEAR(value.x, 1.5f / 1.649375f, 1e-5f);
    EXPECT_NEAR(v.GetVelocity().x, -7.5f / 1.649375f, 1e-4f);
    EXPECT_FLOAT_EQ(v.GetLastTime(), 1.0f / 30.0f);
    // It keeps approaching without overshooting.
    float previous = value.x;
    for (int i = 2; i <= 30; ++i) {
        const float x = v.UpdateAt(float(i) / 30.0f).x;
        EXPECT_LT(x, previous);
        EXPECT_GE(x, 0.0f);
        previous = x;
    }

    // Settled values snap onto the target.
    v.SnapTo(V(2, 2, 2));
    v.SetTarget(zefVector4::Set(2.000001f, 2, 2, 0));
    v.UpdateAt(2.0f);
    EXPECT_TRUE(v.IsSettled());
    EXPECT_EQ(v.GetValue().x, 2.000001f);

    // A factor of at most 0.001 follows the target exactly.
    spring.SetDampingFactor(0.0f);
    v.SetTarget(V(-3, 4, 5));
    ExpectNear(v.UpdateAt(2.5f), V(-3, 4, 5));
    CriticallyDampedVector unbound;
    unbound.SetTarget(V(1, 1, 1));
    ExpectNear(unbound.UpdateAt(1.0f), V(1, 1, 1));

    // Reset: value and target, at rest.
    DampedVector& base = v;
    base.Reset(V(7, 0, 0), V(8, 0, 0));
    ExpectNear(v.GetValue(), V(7, 0, 0));
    ExpectNear(v.GetTarget(), V(8, 0, 0));
    EXPECT_EQ(v.GetVelocity().Length(), 0.0f);
}

class TrajectoryModifierState : public CurvesTest {
protected:
    void SetUp() override {
        CurvesTest::SetUp();
        component = static_cast<Trajectory*>(Engine::CreateInstance<Trajectory>(0, nullptr));
        modifier = static_cast<TrajectoryModifier*>(Engine::CreateInstance<TrajectoryModifier>(0, nullptr));
    }
    void TearDown() override {
        Object::Delete(modifier);
        Object::Delete(component);
        CurvesTest::TearDown();
    }
    // Points facing +x (forward is y, turned by -90 degrees about z).
    void Line(const zefQuaternion& facing = AboutZ(-90)) {
        TrajectoryImpl& impl = component->GetTrajectoryImplementation();
        impl.AddPoint(NewPoint(V(0, 0, 0), facing));
        impl.AddPoint(NewPoint(V(10, 0, 0), facing));
        component->OnTransformUpdate(nullptr);
    }
    CameraState Apply(float param, const zefVector4& target) {
        CameraState state;
        state.TrajectoryComponent = component;
        state.TrajectoryParameter = param;
        state.Target = target;
        modifier->Apply(&state);
        return state;
    }

    Trajectory* component = nullptr;
    TrajectoryModifier* modifier = nullptr;
};

TEST_F(TrajectoryModifierState, EachOrientationRule) {
    Line();
    struct Case {
        const char* name;
        int32_t type;
        float blend;
        float degreesAboutZ;
        zefVector4 newTarget;
    } cases[] = {
        {"points' orientations", TrajectoryModifier::OT_UsePointsOrientations, 0, -90, V(15, 0, 0)},
        {"towards the target", TrajectoryModifier::OT_OrientTowardsTarget, 0, 0, V(5, 10, 0)},
        {"along the tangent", TrajectoryModifier::OT_UsePointsTangents, 0, -90, V(15, 0, 0)},
        {"half way to the target", TrajectoryModifier::OT_UsePointsOrientationsAndTarget, 0.5f, -45,
         V(5 + 7.0710678f, 7.0710678f, 0)},
        {"unknown rule keeps the points'", 17, 0, -90, V(15, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        modifier->SetOrientationType(c.type);
        modifier->SetOrientationTargetBlend(c.blend);
        const CameraState state = Apply(0.5f, V(5, 10, 0));
        ExpectNear(state.Position, V(5, 0, 0));
        ExpectSameRotation(state.Orientation, AboutZ(c.degreesAboutZ));
        // The target keeps its horizontal distance (10) on the view line.
        ExpectNear(state.Target, c.newTarget, 1e-3f);
        const zefVector4 back = zefVector4::Sub(state.Position, state.Target).GetNormalized();
        ExpectNear(state.TargetToCamera, back, 1e-4f);
        EXPECT_FLOAT_EQ(state.PathLength, 10.0f);
    }
}

TEST_F(TrajectoryModifierState, SplineOffsetLooksAheadAndClampsAtTheEnd) {
    TrajectoryImpl& impl = component->GetTrajectoryImplementation();
    AddPoints(&impl, {V(0, 0, 0), V(10, 0, 0), V(10, 10, 0)});
    component->OnTransformUpdate(nullptr);
    modifier->SetOrientationType(TrajectoryModifier::OT_OrientTowardsSplineOffset);
    modifier->SetOrientationPositionOffset(10.0f);
    CameraState state = Apply(0.25f, V(5, 10, 0));
    ExpectSameRotation(state.Orientation, AboutZ(-45));  // towards (10, 5, 0)
    state = Apply(0.9f, V(5, 10, 0));
    ExpectNear(state.Position, V(10, 8, 0));
    ExpectSameRotation(state.Orientation, AboutZ(0));  // towards the last point
    // A zero offset keeps the trajectory's orientation.
    modifier->SetOrientationPositionOffset(0.0f);
    state = Apply(0.25f, V(5, 10, 0));
    ExpectSameRotation(state.Orientation, AboutZ(0));
}

TEST_F(TrajectoryModifierState, TiltedAndVerticalViews) {
    Line(AboutX(60));
    modifier->SetOrientationType(TrajectoryModifier::OT_UsePointsOrientations);
    CameraState state = Apply(0.5f, V(5, 10, 0));
    const zefVector4 offset = zefVector4::Sub(state.Target, state.Position);
    EXPECT_NEAR(offset.Length3(), 20.0f, 1e-3f);
    EXPECT_NEAR(offset.z / offset.y, std::sqrt(3.0f), 1e-3f);

    component->GetTrajectoryImplementation().DeleteAllPoints(true);
    Line(AboutX(90));
    state = Apply(0.5f, V(5, 10, 0));
    // Looking straight up: the target stays where it was.
    ExpectNear(state.Target, V(5, 10, 0));
}

TEST_F(TrajectoryModifierState, DampedTargetSnapsAfterResetThenSprings) {
    Line();
    modifier->Activate(0);
    modifier->SetOrientationType(TrajectoryModifier::OT_OrientTowardsTarget);
    EXPECT_TRUE(modifier->NeedsReset());
    CameraState state = Apply(0.5f, V(5, 10, 0));
    EXPECT_FALSE(modifier->NeedsReset());
    ExpectNear(modifier->GetDampedTarget().GetValue(), V(5, 10, 0));
    // No time has passed on the camera clock: the spring has not moved yet.
    state = Apply(0.5f, V(15, 10, 0));
    ExpectSameRotation(state.Orientation, AboutZ(0));
    ExpectNear(modifier->GetDampedTarget().GetTarget(), V(15, 10, 0));
    // A damping factor of 0 follows the target at once.
    modifier->GetTargetDampingMethod().SetDampingFactor(0.0f);
    state = Apply(0.5f, V(15, 10, 0));
    ExpectSameRotation(state.Orientation, AboutZ(-45));
    // Setting the rule again snaps on the next target-based update.
    modifier->SetOrientationType(TrajectoryModifier::OT_OrientTowardsTarget);
    EXPECT_TRUE(modifier->NeedsReset());
}

TEST_F(TrajectoryModifierState, NoTrajectoryPutsTheCameraAtTheOrigin) {
    modifier->SetOrientationType(TrajectoryModifier::OT_OrientTowardsSplineOffset);
    modifier->SetOrientationPositionOffset(3.0f);
    CameraState state;
    state.Target = V(0, 5, 0);
    state.Position = V(9, 9, 9);
    modifier->Apply(&state);
    ExpectNear(state.Position, V(0, 0, 0));
    ExpectSameRotation(state.Orientation, zefQuaternion::Identity());
    ExpectNear(state.Target, V(0, 5, 0));
    ExpectNear(state.TargetToCamera, V(0, -1, 0));
    EXPECT_EQ(state.PathLength, -1.0f);
}

// A camera trajectory that reports settings and a target.
class TargetingTrajectory : public CameraTrajectory {
public:
    bool GetSettingsAt(float param, CameraTrajectorySettings* settings, zefVector4* a, zefVector4* b) const override {
        settings->values[0] = param;
        settings->values[4] = 9.0f;
        *a = V(5, 4, 0);
        *b = V(0, 6, 0);
        return true;
    }
};

TEST_F(TrajectoryModifierState, CameraTrajectoryGivesSettingsAndTarget) {
    TargetingTrajectory camera;
    AddPoints(&camera.GetTrajectoryImplementation(), {V(0, 0, 0), V(10, 0, 0)});
    camera.OnTransformUpdate(nullptr);
    modifier->SetOrientationType(TrajectoryModifier::OT_OrientTowardsTarget);
    CameraState state;
    state.TrajectoryComponent = &camera;
    state.TrajectoryParameter = 0.5f;
    state.Target = V(100, 100, 100);
    modifier->Apply(&state);
    EXPECT_EQ(state.Settings.values[0], 0.5f);
    EXPECT_EQ(state.Settings.values[4], 9.0f);
    ExpectSameRotation(state.Orientation, AboutZ(0));  // towards (5, 10, 0)
    ExpectNear(state.Target, V(5, 10, 0));
}

TEST_F(TrajectoryModifierState, CloneCopiesSettingsButNotTheDampedTarget) {
    modifier->SetOrientationType(TrajectoryModifier::OT_UsePointsOrientationsAndTarget);
    modifier->GetTargetDampingMethod().SetDampingFactor(4.0f);
    modifier->SetOrientationPositionOffset(2.0f);
    modifier->SetUsePointsUpVector(true);
    modifier->SetOrientationTargetBlend(0.25f);
    modifier->SetEnabled(false);
    modifier->Activate(0);
    auto* copy = static_cast<TrajectoryModifier*>(modifier->Clone(nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetOrientationType(), TrajectoryModifier::OT_UsePointsOrientationsAndTarget);
    EXPECT_EQ(copy->GetTargetDampingMethod().GetDampingFactor(), 4.0f);
    EXPECT_EQ(copy->GetOrientationPositionOffset(), 2.0f);
    EXPECT_TRUE(copy->GetUsePointsUpVector());
    EXPECT_EQ(copy->GetOrientationTargetBlend(), 0.25f);
    EXPECT_FALSE(copy->IsEnabled());
    EXPECT_TRUE(copy->NeedsReset());
    EXPECT_EQ(copy->GetDampedTarget().GetDampingMethod(), nullptr);
    Object::Delete(copy);
}

} // namespace
