// Trajectory hot paths: the per-frame update of a component whose point follows
// a moving entity (a full rebuild each frame) beside sampling a still one, and
// the nearest-parameter search on a trajectory of length 100 at 1 to 3 levels.
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/world/entity.h"
#include "engine/object/enginethreadcontext.h"
#include "engine/object/handle.h"
#include "engine/object/objectmodel.h"
#include "kestle/memory/membootstrap.h"
#include "system/curves/curveclasses.h"
#include "system/curves/trajectory.h"
#include "system/curves/trajectorypoint.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Started once for the whole program and left to process exit.
void EnsureObjectModel() {
    static bool started = false;
    if (started)
        return;
    started = true;
    System::Memory::BootstrapStart();
    Engine::ObjectModel::StartUp();
    Curves::RegisterBaseClasses();
    Curves::RegisterClasses();
    ClassManager::Validate();
    Engine::ThreadContext::SetVisibilityMask(~uintptr_t(0));
}

TrajectoryPoint* NewPoint(float x, float y) {
    auto* point = static_cast<TrajectoryPoint*>(Engine::CreateInstance<TrajectoryPoint>(0, nullptr));
    point->SetPosition(zefVector4::Set(x, y, 0.0f, 0.0f));
    return point;
}

// 32 Catmull-Rom points on a wavy line, the last following an entity.
struct FollowingScene {
    FollowingScene() {
        EnsureObjectModel();
        owner = static_cast<Entity*>(Engine::CreateInstance<Entity>(0, nullptr));
        followed = static_cast<Entity*>(Engine::CreateInstance<Entity>(0, nullptr));
        component = static_cast<Trajectory*>(Engine::CreateInstance<Trajectory>(0, nullptr));
        component->SetOwner(owner);
        TrajectoryImpl& impl = component->GetTrajectoryImplementation();
        impl.SetTrajectoryBlendType(CatmullRom);
        for (int i = 0; i < 32; ++i)
            impl.AddPoint(NewPoint(float(i) * 3.0f, std::sin(float(i)) * 2.0f));
        TrajectoryPoint* last = impl.GetPoint(31);
        last->SetReferenceEntity(Handle(followed));
        last->SetUseEntity(true);
        component->OnTransformUpdate(nullptr);
    }
    ~FollowingScene() {
        Object::Delete(component);
        Object::Delete(followed);
        Object::Delete(owner);
    }
    Entity* owner;
    Entity* followed;
    Trajectory* component;
};

std::vector<float> RandomParameters() {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> params(1024);
    for (float& p : params)
        p = unit(random);
    return params;
}

void BM_TrajectoryFrameUpdateFollowing(benchmark::State& state) {
    FollowingScene scene;
    const std::vector<float> params = RandomParameters();
    zefMatrix44 m = *zefMatrix44::Identity();
    size_t i = 0;
    for (auto _ : state) {
        m.row[3] = zefVector4::Set(95.0f, float(i & 15), 0.0f, 1.0f);
        scene.followed->SetWorldMatrix(m);
        scene.component->OnTransformUpdate(nullptr);
        zefVector4 position;
        zefQuaternion orientation;
        scene.component->Evaluate(&position, &orientation, params[i++ & 1023], nullptr);
        benchmark::DoNotOptimize(position);
    }
}
BENCHMARK(BM_TrajectoryFrameUpdateFollowing);

// The peer: the same trajectory, nothing followed, so the update only samples.
void BM_TrajectoryFrameUpdateStill(benchmark::State& state) {
    FollowingScene scene;
    scene.component->GetTrajectoryImplementation().GetPoint(31)->SetUseEntity(false);
    scene.component->GetTrajectoryImplementation().SetCloseTrajectory(false);
    scene.component->OnTransformUpdate(nullptr);
    const std::vector<float> params = RandomParameters();
    size_t i = 0;
    for (auto _ : state) {
        scene.component->OnTransformUpdate(nullptr);
        zefVector4 position;
        zefQuaternion orientation;
        scene.component->Evaluate(&position, &orientation, params[i++ & 1023], nullptr);
        benchmark::DoNotOptimize(position);
    }
}
BENCHMARK(BM_TrajectoryFrameUpdateStill);

void BM_ClosestParameterLength100(benchmark::State& state) {
    EnsureObjectModel();
    TrajectoryImpl trajectory;
    trajectory.SetTrajectoryBlendType(CatmullRom);
    for (int i = 0; i <= 10; ++i)
        trajectory.AddPoint(NewPoint(float(i) * 10.0f, 0.0f));
    trajectory.Update();
    const uint32_t levels = uint32_t(state.range(0));
    std::mt19937 random(3);
    std::uniform_real_distribution<float> along(0.0f, 100.0f);
    for (auto _ : state) {
        const zefVector4 query = zefVector4::Set(along(random), 3.0f, 0.0f, 0.0f);
        benchmark::DoNotOptimize(trajectory.ClosestParameter(query, levels, nullptr));
    }
}
BENCHMARK(BM_ClosestParameterLength100)->DenseRange(1, 3);

} // namespace
