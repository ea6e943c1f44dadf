#include "curvetestworld.h"
#include "curvevectors.h"

#include "anim/action.h"
#include "anim/actioncomponent.h"
#include "engine/object/classfactory.h"
#include "system/curves/pathdeformer.h"
#include "system/math/matrix44.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr float kHalfPi = 1.57079632679f;
constexpr float kNoCheck = std::numeric_limits<float>::quiet_NaN();

zefQuaternion RotZ(float angle) { return zefQuaternion::Set(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f)); }

// A displacement query double: over ratio r the root moves r × motion and turns r × turn about z.
class ScriptedAction : public Action {
public:
    struct Call {
        uint32_t key;
        const ActionContext* context;
        const void* filter;
        uint32_t factors;
        float start, end;
        uint32_t flags;
    };
    zefVector4 motion = V(3, 8, 0);
    float turn = 0.5f;
    // Fixed storage: the handle manager frees the action without running its destructor in every mode.
    mutable Call calls[8] = {};
    mutable uint32_t callCount = 0;

    void ComputeRootDisplacement(zefMatrix44* out, uint32_t key, const ActionContext* context, const void* filter,
                                 const SmallArray<float>& factors, float start, float end,
                                 uint32_t flags) const override {
        if (callCount < 8)
            calls[callCount++] = Call{key, context, filter, factors.GetSize(), start, end, flags};
        zefQuaternion::ToMatrix(out, RotZ(turn * end));
        out->SetTranslation(zefVector4::GetScaled(motion, end));
    }
};

PathDeformerPoints Point(const zefVector4& position, const zefQuaternion& rotation, float time) {
    PathDeformerPoints p;
    p.m_position = position;
    p.m_rotation = rotation;
    p.m_time = time;
    return p;
}

// Same rotation (either sign).
void ExpectRotation(const zefQuaternion& q, const zefQuaternion& expected) {
    EXPECT_NEAR(std::fabs(zefQuaternion::Dot(q, expected)), 1.0f, 1e-5f)
        << q.x << " " << q.y << " " << q.z << " " << q.w;
}

struct DeleteObject {
    void operator()(Object* object) const { Object::Delete(object); }
};

// A deformer from (0, 0, 0) at time 0 to (0, 10, 0) at time 2, turning a quarter
// turn about z, with an entity that holds an action component and the scripted action.
class PathDeformerTest : public CurveTestWorld {
protected:
    void SetUp() override {
        CurveTestWorld::SetUp();
        action = static_cast<ScriptedAction*>(Engine::CreateInstance<ScriptedAction>(0, nullptr));
        entity = static_cast<Entity*>(Engine::CreateInstance<Entity>(0, nullptr));
        component = static_cast<ActionComponent*>(Engine::CreateInstance<ActionComponent>(0, nullptr));
        entity->AddComponent(component);
        deformer.reset(static_cast<PathDeformer*>(Engine::CreateInstance<PathDeformer>(0, nullptr)));
        deformer->SetPoint(0, Point(V(0, 0, 0), zefQuaternion::Identity(), 0.0f));
        deformer->SetPoint(1, Point(V(0, 10, 0), RotZ(kHalfPi), 2.0f));
        deformer->SetPointCount(2);
        deformer->AppendReferalBlendFactor(1.0f);
        deformer->SetReferalAction(Handle(action));
        deformer->SetReferalEntity(Handle(entity));
    }
    void TearDown() override {
        deformer.reset();
        // The action and the entity belong to the handle manager; the component to the test.
        Object::Delete(component);
        CurveTestWorld::TearDown();
    }
    void SetTime(float time) {
        PathDeformerCommunicationZone zone = deformer->GetCommunicationZone();
        zone.m_inputTime = time;
        deformer->SetCommunicationZone(zone);
    }

    ScriptedAction* action = nullptr;
    Entity* entity = nullptr;
    ActionComponent* component = nullptr;
    std::unique_ptr<PathDeformer, DeleteObject> deformer;
};

} // namespace

TEST_F(PathDeformerTest, FlagsTimeAndLoopingTable) {
    struct Case {
        const char* name;
        uint8_t translation, rotation;
        bool looping;
        float time;
        zefVector4 position;
        float angle; // about z; kNoCheck skips the rotation
    };
    const float half = kHalfPi * 0.5f;
    const Case cases[] = {
        {"path, halfway", 0, 0, false, 1.0f, V(0, 5, 0), half},
        {"path, beyond the end: the end point", 0, 0, false, 5.0f, V(0, 10, 0), kHalfPi},
        {"path, before the start: the first point", 0, 0, false, -1.0f, V(0, 0, 0), 0.0f},
        {"path, looping 5 samples at 1", 0, 0, true, 5.0f, V(0, 5, 0), half},
        {"path, looping twice the last time: the end point", 0, 0, true, 4.0f, V(0, 10, 0), kHalfPi},
        {"path, looping negative time is left as it is", 0, 0, true, -1.0f, V(0, -5, 0), kNoCheck},
        {"path, looping large time", 0, 0, true, 10000001.0f, V(0, 5, 0), half},
        {"path, looping huge time ends (2^40)", 0, 0, true, 1099511627776.0f, V(0, 10, 0), kHalfPi},
        {"referal translation", 1, 0, false, 1.0f, V(-1.5f, -4, 0), half},
        {"referal translation at the end", 1, 0, false, 9.0f, V(-3, -8, 0), kHalfPi},
        {"blended translation: no progress along x, scaled along y", 2, 0, false, 1.0f, V(0, 5, 0), half},
        {"blended translation, looping", 2, 0, true, 3.0f, V(0, 5, 0), half},
        {"referal rotation", 0, 1, false, 1.0f, V(0, 5, 0), 0.25f},
        {"blended rotation", 0, 2, false, 1.0f, V(0, 5, 0), 0.25f},
        {"both blended at the end", 2, 2, false, 2.0f, V(0, 10, 0), 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deformer->SetTranslationFlags(c.translation);
        deformer->SetRotationFlags(c.rotation);
        deformer->SetLooping(c.looping);
        SetTime(c.time);
        ASSERT_TRUE(deformer->Update());
        EXPECT_FALSE(deformer->IsDirty());
        const PathDeformerCommunicationZone& zone = deformer->GetCommunicationZone();
        ExpectNear(zone.m_outputTransition, c.position);
        if (!std::isnan(c.angle)) {
            ExpectRotation(zone.m_outputRotation, RotZ(c.angle));
        }
    }
}

TEST_F(PathDeformerTest, DisplacementQueryArguments) {
    deformer->SetTranslationFlags(USE_BLENDED_TRANSLATION);
    deformer->AppendReferalBlendFactor(0.5f);
    SetTime(0.5f);
    ASSERT_TRUE(deformer->Update());
    ASSERT_EQ(action->callCount, 2u); // Setup over the whole action, then the sample
    for (uint32_t i = 0; i < action->callCount; ++i) {
        const ScriptedAction::Call& call = action->calls[i];
        EXPECT_EQ(call.key, 0x898e99d5u);
        EXPECT_EQ(call.context, component->GetActionContext());
        EXPECT_EQ(call.filter, nullptr);
        EXPECT_EQ(call.factors, 2u);
        EXPECT_EQ(call.start, 0.0f);
        EXPECT_EQ(call.flags, 1u);
    }
    EXPECT_EQ(action->calls[0].end, 1.0f);
    EXPECT_EQ(action->calls[1].end, 0.25f);
    ExpectNear(deformer->GetReferalMotion().position, V(3, 8, 0));
    ExpectNear(deformer->GetPathKey(1).position, V(0, 10, 0));
}

TEST_F(PathDeformerTest, FailuresLeaveTheOutputsAlone) {
    SetTime(1.0f);
    ASSERT_TRUE(deformer->Update());
    const zefVector4 before = deformer->GetCommunicationZone().m_outputTransition;
    struct Case {
        const char* name;
        float lastTime;
        uint8_t pointCount;
        uint8_t translation;
        bool dropEntity;
        bool looping;
        int32_t solver;
    };
    const Case cases[] = {
        {"last time 0.0004", 0.0004f, 2, 0, false, false, LINEAR_SOLVING},
        {"last time -0.0004", -0.0004f, 2, 0, false, false, LINEAR_SOLVING},
        {"no points", 2.0f, 0, 0, false, false, LINEAR_SOLVING},
        {"negative last time while looping", -2.0f, 2, 0, false, true, LINEAR_SOLVING},
        {"unknown solver", 2.0f, 2, 0, false, false, 1},
        {"referal translation without an entity", 2.0f, 2, USE_REFERAL_TRANSLATION, true, false, LINEAR_SOLVING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathDeformer d;
        d.SetPoint(0, deformer->GetPoint(0));
        d.SetPoint(1, Point(V(0, 10, 0), RotZ(kHalfPi), c.lastTime));
        d.SetPointCount(c.pointCount);
        d.SetTranslationFlags(c.translation);
        d.SetLooping(c.looping);
        d.SetSolverType(c.solver);
        d.AppendReferalBlendFactor(1.0f);
        d.SetReferalAction(Handle(action));
        if (!c.dropEntity)
            d.SetReferalEntity(Handle(entity));
        PathDeformerCommunicationZone zone = deformer->GetCommunicationZone();
        zone.m_inputTime = 5.0f;
        d.SetCommunicationZone(zone);
        EXPECT_FALSE(d.Update());
        ExpectNear(d.GetCommunicationZone().m_outputTransition, before);
        if (c.dropEntity) {
            EXPECT_TRUE(d.IsDirty()); // failed before Setup ran
        }
    }
}

TEST_F(PathDeformerTest, PointCountAboveTwoReadsTwoPointsAndSettersMarkDirty) {
    SetTime(1.0f);
    deformer->SetPointCount(200);
    ASSERT_TRUE(deformer->Update());
    ExpectNear(deformer->GetCommunicationZone().m_outputTransition, V(0, 5, 0));
    EXPECT_FALSE(deformer->IsDirty());
    deformer->SetLooping(true);
    EXPECT_TRUE(deformer->IsDirty());
    ASSERT_TRUE(deformer->Update());
    deformer->AddInputTime(0.5f);
    EXPECT_FALSE(deformer->IsDirty()); // advancing the time is not a change of set-up
}

TEST_F(PathDeformerTest, RotationCorrectionAndSamePlacePathFrame) {
    // The start point turned by 0.3: the correction undoes it over the run.
    deformer->SetPoint(0, Point(V(0, 0, 0), RotZ(0.3f), 0.0f));
    deformer->SetRotationFlags(USE_REFERAL_ROTATION);
    deformer->SetRotationCorrection(true);
    SetTime(1.0f);
    ASSERT_TRUE(deformer->Update());
    ExpectRotation(deformer->GetCommunicationZone().m_outputRotation, RotZ(0.3f + 0.25f - 0.15f));

    // Start and end in the same place: the path frame is the start point's rotation.
    deformer->SetPoint(1, Point(V(0.0005f, 0, 0), RotZ(kHalfPi), 2.0f));
    deformer->SetRotationCorrection(false);
    deformer->SetTranslationFlags(USE_BLENDED_TRANSLATION);
    deformer->SetRotationFlags(USE_BLENDED_ROTATION);
    ASSERT_TRUE(deformer->Update());
    ExpectRotation(deformer->GetCommunicationZone().m_outputRotation, RotZ(0.3f + 0.25f));
}

TEST_F(PathDeformerTest, CloneKeepsModesAndComponentMovesItsOwner) {
    deformer->SetTranslationFlags(USE_BLENDED_TRANSLATION);
    deformer->SetRotationFlags(USE_REFERAL_ROTATION);
    deformer->SetLooping(true);
    deformer->SetRotationCorrection(true);
    deformer->SetDisplayInGlobal(true);
    PathDeformer* copy = static_cast<PathDeformer*>(deformer->Clone(nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetTranslationFlags(), USE_BLENDED_TRANSLATION);
    EXPECT_EQ(copy->GetRotationFlags(), USE_REFERAL_ROTATION);
    EXPECT_TRUE(copy->IsLooping());
    EXPECT_TRUE(copy->HasRotationCorrection());
    EXPECT_TRUE(copy->GetDisplayInGlobal());
    EXPECT_EQ(copy->GetPointCount(), 2);
    EXPECT_EQ(copy->GetReferalBlendFactors().GetSize(), 1u);
    Object::Delete(copy);

    std::vector<RecordingEntity::Call> log;
    RecordingEntity owner(&log);
    ActionComponent mover;
    owner.AddComponent(&mover);
    mover.SetPathDeformer(deformer.release());
    mover.GetPathDeformer()->SetTranslationFlags(USE_PATH_TRANSLATION);
    mover.GetPathDeformer()->SetRotationFlags(USE_PATH_ROTATION);
    mover.GetPathDeformer()->SetLooping(false);
    ASSERT_TRUE(mover.UpdatePathDeformer(1.0f, true));
    mover.SetHeld(true);
    ASSERT_TRUE(mover.UpdatePathDeformer(1.0f, true)); // held: the time stays
    ASSERT_TRUE(mover.UpdatePathDeformer(1.0f, false)); // no world: the time stays
    ASSERT_EQ(log.size(), 3u);
    for (const RecordingEntity::Call& call : log) {
        EXPECT_TRUE(call.notify);
        ExpectNear(call.matrix.GetTranslation(), V(0, 5, 0));
    }
}
