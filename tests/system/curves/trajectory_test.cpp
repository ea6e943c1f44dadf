#include "curvestest.h"

#include "engine/world/boundingvolume.h"
#include "engine/world/entity.h"
#include "engine/object/initializer.h"

namespace {

class TrajectoryComponent : public CurvesTest {
protected:
    void SetUp() override {
        CurvesTest::SetUp();
        entity = static_cast<Entity*>(Engine::CreateInstance<Entity>(0, nullptr));
        component = static_cast<Trajectory*>(Engine::CreateInstance<Trajectory>(0, nullptr));
        component->SetOwner(entity);
    }
    void TearDown() override {
        Object::Delete(component);
        Object::Delete(entity);
        CurvesTest::TearDown();
    }
    void PlaceEntity(float degreesAboutZ, const zefVector4& at) {
        zefMatrix44 m;
        zefQuaternion::ToMatrix(&m, AboutZ(degreesAboutZ));
        m.row[3] = zefVector4::Set(at.x, at.y, at.z, 1.0f);
        entity->SetWorldMatrix(m);
        component->OnTransformUpdate(&m);
    }

    Entity* entity = nullptr;
    Trajectory* component = nullptr;
};

TEST_F(TrajectoryComponent, NewComponentInterpolatesLinearly) {
    const TrajectoryImpl& impl = component->GetTrajectoryImplementation();
    EXPECT_EQ(impl.GetOrientationInterpolationType(), TrajectoryImpl::OIT_Linear);
    EXPECT_EQ(impl.GetTrajectoryBlendType(), Linear);
    EXPECT_TRUE(impl.GetTrajectoryChanged());
    EXPECT_TRUE(component->IsTrajectoryComponent());
    SmallArray<int32_t> lists;
    component->GetUpdateLists(&lists);
    ASSERT_EQ(lists.GetSize(), 1u);
    EXPECT_EQ(lists[0], 25);
    zefVector4 position;
    zefQuaternion orientation;
    EXPECT_FALSE(component->Evaluate(&position, &orientation, 0.5f, nullptr));
}

TEST_F(TrajectoryComponent, PointPositionIsUnrotatedWhileEvaluateIsInWorldSpace) {
    TrajectoryImpl& impl = component->GetTrajectoryImplementation();
    AddPoints(&impl, {V(0, 0, 0), V(1, 0, 0)});
    PlaceEntity(90, V(100, 0, 0));
    zefVector4 position;
    ASSERT_TRUE(component->GetPointPosition(1, &position));
    ExpectNear(position, V(101, 0, 0));
    zefQuaternion orientation;
    ASSERT_TRUE(component->Evaluate(&position, &orientation, 1.0f, nullptr));
    ExpectNear(position, V(100, 1, 0));
    EXPECT_FLOAT_EQ(component->GetLength(), 1.0f);

    position = V(5, 5, 5);
    EXPECT_FALSE(component->GetPointPosition(2, &position));
    ExpectNear(position, V(0, 0, 0));
    impl.ResizePoints(3);
    EXPECT_FALSE(component->GetPointPosition(2, &position));
}

TEST_F(TrajectoryComponent, TransformUpdateRebuildsOnlyWhenDirty) {
    TrajectoryImpl& impl = component->GetTrajectoryImplementation();
    AddPoints(&impl, {V(0, 0, 0), V(2, 0, 0)});
    PlaceEntity(0, V(0, 0, 0));
    EXPECT_FALSE(impl.GetTrajectoryChanged());
    EXPECT_FLOAT_EQ(impl.GetLength(), 2.0f);
    impl.GetPoint(1)->SetPosition(V(5, 0, 0));  // points do not mark their owner
    PlaceEntity(0, V(1, 0, 0));
    EXPECT_FLOAT_EQ(impl.GetLength(), 2.0f);
    impl.SetCloseTrajectory(false);
    PlaceEntity(0, V(1, 0, 0));
    EXPECT_FLOAT_EQ(impl.GetLength(), 5.0f);

    // Without an owner the world matrix is the identity.
    component->SetOwner(nullptr);
    component->OnTransformUpdate(nullptr);
    zefVector4 position;
    ASSERT_TRUE(component->GetTrajectoryImplementation().EvaluatePosition(&position, 1.0f, nullptr));
    ExpectNear(position, V(5, 0, 0));
    component->SetOwner(entity);
}

TEST_F(TrajectoryComponent, BoundingBoxFollowsRotationButNotPosition) {
    AddPoints(&component->GetTrajectoryImplementation(), {V(0, 0, 0), V(2, 1, 0)});
    PlaceEntity(0, V(50, 50, 0));
    BoundingVolume volume;
    ASSERT_TRUE(component->GetBoundingVolume(&volume));
    ExpectNear(volume.GetMin(), V(0, 0, 0));
    ExpectNear(volume.GetMax(), V(2, 1, 0));
    PlaceEntity(90, V(50, 50, 0));
    ASSERT_TRUE(component->GetBoundingVolume(&volume));
    ExpectNear(volume.GetMin(), V(-1, 0, 0));
    ExpectNear(volume.GetMax(), V(0, 2, 0));
}

TEST_F(TrajectoryComponent, ActivationRebuildsPointMatrices) {
    TrajectoryImpl& impl = component->GetTrajectoryImplementation();
    AddPoints(&impl, {V(0, 0, 0), V(3, 0, 0)});
    component->SetEnabled(true);
    ExpectNear(impl.GetPoint(1)->GetLocalMatrix().row[3], V(3, 0, 0));
}

TEST_F(TrajectoryComponent, CloneCarriesTheTrajectory) {
    TrajectoryImpl& impl = component->GetTrajectoryImplementation();
    AddPoints(&impl, {V(0, 0, 0), V(3, 0, 0), V(3, 4, 0)});
    impl.SetTrajectoryBlendType(CatmullRom);
    PlaceEntity(0, V(0, 0, 0));
    ASSERT_TRUE(Engine::Initializer::PushContext(0, 0));
    auto* copy = static_cast<Trajectory*>(component->Clone(nullptr));
    Engine::Initializer::PopContext();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetOwner(), entity);
    EXPECT_EQ(copy->GetTrajectoryImplementation().GetPointCount(), 3u);
    EXPECT_FLOAT_EQ(copy->GetLength(), component->GetLength());
    Object::Delete(copy);

    TrackedObjectRemovedEvent event;
    event.SetObjectID(77);
    auto* eventCopy = static_cast<TrackedObjectRemovedEvent*>(event.Clone(nullptr));
    ASSERT_NE(eventCopy, nullptr);
    EXPECT_EQ(eventCopy->GetObjectID(), 77u);
    Object::Delete(eventCopy);
}

} // namespace
