// The hit-list collector's point callback filling its hit array for 1000 points,
// beside a plain std::vector::push_back of the same points.
#include "engine/object/classmanager.h"
#include "engine/world/entity.h"
#include "engine/object/objectmodel.h"
#include "engine/physic/hitlistpointcollector.h"
#include "engine/physic/physicclasses.h"
#include "engine/physic/physiccomponent.h"
#include "engine/world/worldclasses.h"
#include "kestle/memory/membootstrap.h"
#include "platform/physkit/convexshapes.h"
#include "platform/physkit/worldobject.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kPoints = 1000;

// Started once for the whole program and left to process exit.
void EnsureObjectModel() {
    static bool started = false;
    if (started)
        return;
    started = true;
    System::Memory::BootstrapStart();
    Engine::ObjectModel::StartUp();
    Engine::RegisterWorldClasses();
    Engine::RegisterPhysicClasses();
    ClassManager::Validate();
}

struct Scene {
    Scene() : object(&shape, PhysKit::Transform::Identity()) {
        entity.AddComponent(&component);
        object.SetUserData(static_cast<Component*>(&component));
        object.SetProperty(PhysicComponent::kBodyIndexProperty, 2);
        probe.m_shape = &shape;
        probe.m_motion = &identity;
        probe.SetOwner(&probe);
        for (int i = 0; i < kPoints; ++i)
            points.push_back(PhysKit::CdPoint{PhysKit::Vector4{float(i), 0, 0, 0},
                                              PhysKit::Vector4{0, 0, 1, -0.01f * float(i % 7)}, &probe,
                                              object.GetCollidable()});
    }
    PhysKit::BoxShape shape{PhysKit::Vector4{1, 1, 1, 0}};
    PhysKit::Transform identity = PhysKit::Transform::Identity();
    PhysKit::Collidable probe;
    Entity entity;
    PhysicComponent component;
    PhysKit::WorldObject object;
    std::vector<PhysKit::CdPoint> points;
};

void AddCdPointIntoHitArray(benchmark::State& state) {
    EnsureObjectModel();
    Scene scene;
    AllCdPointCollector collector;
    for (auto _ : state) {
        collector.Reset();
        for (const PhysKit::CdPoint& p : scene.points)
            collector.addCdPoint(p);
        benchmark::DoNotOptimize(collector.GetHitCount());
    }
    collector.Reset();
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(AddCdPointIntoHitArray);

void VectorPushBack(benchmark::State& state) {
    Scene scene;
    std::vector<PhysKit::CdPoint> out;
    for (auto _ : state) {
        out.clear();
        for (const PhysKit::CdPoint& p : scene.points)
            out.push_back(p);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(VectorPushBack);

} // namespace
