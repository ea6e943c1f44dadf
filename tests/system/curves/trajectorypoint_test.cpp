#include "curvestest.h"

#include "engine/world/entity.h"
#include "engine/object/handle.h"
#include "engine/object/initializer.h"

namespace {

using TrajectoryPoints = CurvesTest;

void ExpectRowsNear(const zefMatrix44& a, const zefMatrix44& b) {
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        ExpectNear(a.row[r], b.row[r]);
        EXPECT_NEAR(a.row[r].w, b.row[r].w, 1e-5f);
    }
}

TEST_F(TrajectoryPoints, SettersKeepPositionOrientationAndMatrixTogether) {
    TrajectoryPoint* point = NewPoint(V(1, 2, 3), AboutZ(90));
    point->SetControlPoint1(V(2, 2, 3));
    point->SetControlPoint2(V(0, 0, 0));
    point->SetPosition(V(5, 5, 5));
    ExpectSameRotation(point->GetOrientation(), AboutZ(90));
    EXPECT_EQ(point->GetStoredPosition().w, 0.0f);
    EXPECT_EQ(point->GetStoredLocalMatrix().row[3].w, 1.0f);
    ExpectNear(point->GetStoredLocalMatrix().row[3], V(5, 5, 5));
    // The handles move with the point.
    ExpectNear(point->GetControlPoint1(), V(6, 5, 5));
    ExpectNear(point->GetControlPoint2(), V(4, 3, 2));

    point->SetOrientation(AboutZ(-30));
    ExpectNear(point->GetPosition(), V(5, 5, 5));
    ExpectSameRotation(zefQuaternion::FromMatrix(point->GetLocalMatrix()), AboutZ(-30));
    EXPECT_EQ(point->GetStoredPosition().w, 0.0f);

    zefMatrix44 m;
    zefQuaternion::ToMatrix(&m, AboutZ(45));
    m.row[3] = zefVector4::Set(-1, 0, 2, 1);
    point->SetLocalMatrix(m);
    ExpectNear(point->GetPosition(), V(-1, 0, 2));
    ExpectSameRotation(point->GetOrientation(), AboutZ(45));
    Object::Delete(point);
}

TEST_F(TrajectoryPoints, LockedHandlesLoseOnlyTheirX) {
    TrajectoryPoint* point = NewPoint(V(1, 0, 0));
    point->SetLockControlPointX(true);
    point->SetControlPoint1(zefVector4::Set(5, 2, 1, 0));
    const zefVector4 offset = point->GetControlPoint1Offset();
    EXPECT_EQ(offset.x, 0.0f);
    EXPECT_EQ(offset.y, 2.0f);
    EXPECT_EQ(offset.z, 1.0f);
    ExpectNear(point->GetControlPoint1(), V(1, 2, 1));
    point->SetLockControlPointX(false);
    point->SetControlPoint2(V(5, 2, 1));
    ExpectNear(point->GetControlPoint2Offset(), V(4, 2, 1));
    Object::Delete(point);
}

TEST_F(TrajectoryPoints, FollowingAnEntityAndFallingBack) {
    Engine::ThreadContext::SetVisibilityMask(~uintptr_t(0));
    TrajectoryImpl owner;
    zefMatrix44 world;
    zefQuaternion::ToMatrix(&world, AboutZ(90));
    world.row[3] = zefVector4::Set(10, 0, 0, 1);
    owner.SetWorldMatrix(world);
    TrajectoryPoint* point = NewPoint(V(1, 2, 3), AboutZ(0));
    owner.AddPoint(point);

    // Use set but no entity: stored values.
    point->SetUseEntity(true);
    EXPECT_FALSE(point->IsFollowingEntity());
    ExpectNear(point->GetPosition(), V(1, 2, 3));

    auto* entity = static_cast<Entity*>(Engine::CreateInstance<Entity>(0, nullptr));
    zefMatrix44 entityWorld;
    zefQuaternion::ToMatrix(&entityWorld, AboutZ(180));
    entityWorld.row[3] = zefVector4::Set(10, 4, 1, 1);
    entity->SetWorldMatrix(entityWorld);
    point->SetReferenceEntity(Handle(entity));
    ASSERT_TRUE(point->IsFollowingEntity());
    // In the owner's frame: (0, 4, 1) from the owner's origin, turned back by 90 degrees.
    ExpectNear(point->GetPosition(), V(4, 0, 1));
    ExpectSameRotation(point->GetOrientation(), AboutZ(90));
    zefVector4 position;
    zefQuaternion orientation;
    point->GetWorldPositionOrientation(&position, &orientation);
    ExpectNear(position, V(10, 4, 1));
    ExpectSameRotation(orientation, AboutZ(180));
    // The stored values are untouched.
    ExpectNear(point->GetStoredPosition(), V(1, 2, 3));

    point->SetUseEntity(false);
    EXPECT_FALSE(point->IsFollowingEntity());
    point->SetUseEntity(true);
    Object::Delete(entity);  // the handle no longer resolves
    EXPECT_FALSE(point->IsFollowingEntity());
    ExpectNear(point->GetPosition(), V(1, 2, 3));
    ExpectRowsNear(point->GetLocalMatrix(), point->GetStoredLocalMatrix());
    point->GetWorldPositionOrientation(&position, &orientation);
    ExpectNear(position, V(8, 1, 3));
    ExpectSameRotation(orientation, AboutZ(90));
}

TEST_F(TrajectoryPoints, RebuildLocalMatrixFromPositionAndOrientation) {
    TrajectoryPoint* point = NewPoint(V(3, 0, 0), AboutZ(60));
    TrajectoryPoint* expected = NewPoint(V(3, 0, 0), AboutZ(60));
    point->RebuildLocalMatrix();
    ExpectRowsNear(point->GetLocalMatrix(), expected->GetLocalMatrix());
    Object::Delete(point);
    Object::Delete(expected);
}

TEST_F(TrajectoryPoints, CloneCopiesValuesMapsLinksAndDropsLinkedPoints) {
    Engine::ThreadContext::SetVisibilityMask(~uintptr_t(0));
    TrajectoryImpl cloned, kept;
    TrajectoryPoint* source = NewPoint(V(1, 2, 3), AboutZ(20));
    source->SetControlPoint1(V(0, 0, 0));
    source->SetLockControlPointX(true);
    source->SetUseEntity(true);
    source->GetLinkedTrajectories().PushBack(&cloned);
    source->GetLinkedTrajectories().PushBack(&kept);
    TrajectoryPoint* linked = NewPoint(V(0, 0, 0));
    source->GetLinkedPathPoints().ResizeCopyConstruct(1, Handle(linked));
    TrajectoryImpl fakeCopy;

    ASSERT_TRUE(Engine::Initializer::PushContext(0, 0));
    Engine::Initializer::RecordPointer(&cloned, &fakeCopy);
    auto* copy = static_cast<TrajectoryPoint*>(source->Clone(nullptr));
    Engine::Initializer::PopContext();
    ASSERT_NE(copy, nullptr);
    ExpectNear(copy->GetStoredPosition(), V(1, 2, 3));
    ExpectSameRotation(copy->GetStoredOrientation(), AboutZ(20));
    ExpectNear(copy->GetControlPoint1Offset(), source->GetControlPoint1Offset());
    EXPECT_TRUE(copy->GetLockControlPointX());
    EXPECT_TRUE(copy->GetUseEntity());
    ASSERT_EQ(copy->GetLinkedTrajectories().GetSize(), 2u);
    EXPECT_EQ(copy->GetLinkedTrajectories()[0], &fakeCopy);
    EXPECT_EQ(copy->GetLinkedTrajectories()[1], &kept);
    EXPECT_EQ(copy->GetLinkedPathPoints().GetSize(), 0u);
    Object::Delete(copy);
    Object::Delete(source);
    Object::Delete(linked);
}

TEST_F(TrajectoryPoints, ClassIsRegisteredUnderItsId) {
    EXPECT_EQ(TrajectoryPoint::kClassID, 0x917C611Du);
    EXPECT_EQ(TimePoint::kClassID, 0x040D27B5u);
    EXPECT_EQ(TrajectoryImpl::kClassID, 0x4CFCFE53u);
    EXPECT_EQ(Trajectory::kClassID, 0xAB0AECD7u);
    EXPECT_EQ(TrackedObjectRemovedEvent::kClassID, 0x4440C05Fu);
    EXPECT_EQ(TrajectoryModifier::kClassID, 0x3C7D852Cu);
    Object* created = ClassManager::CreateObject(TrajectoryPoint::kClassID, nullptr);
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->IsKindOf(ManagedObject::GetStaticClassDescriptor()));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(created) % 16, 0u);
    Object::Delete(created);
    EXPECT_NE(ClassManager::FindEnum(Crc32::HashStringConst("TrajectoryBlendTypeEnum")), nullptr);
    EXPECT_NE(ClassManager::FindEnum(Crc32::HashStringConst("DisplayTrajectoryEnum")), nullptr);
}

} // namespace
