#include "engine/physic/physiccomponent.h"
#include "engine/physic/physicworld.h"
#include "engine/world/entity.h"
#include "engine/world/floorheightdata.h"
#include "engine/world/world.h"
#include "engine/world/worldrecordregistry.h"
#include "engine/world/worldupdatetasks.h"
#include "graphic/viewsurface.h"
#include "graphic/worldambiance.h"
#include "kestle/file/binaryreadstream.h"
#include "support/bytesource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(WorldTimeScale, ClampedAndSnappedToOne) {
    struct Case {
        float in;
        float stored;
        bool scaling;
    };
    const Case cases[] = {{0.05f, 0.1f, true}, {3.0f, 2.0f, true}, {1.0004f, 1.0f, false},
                          {1.001f, 1.001f, true}, {0.1f, 0.1f, true}, {2.0f, 2.0f, true}};
    World world;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        world.SetTimeScale(c.in);
        EXPECT_EQ(world.GetClock().GetScaleA(), c.stored);
        EXPECT_EQ(world.GetClock().IsScalingEnabled(), c.scaling);
    }
}

TEST(WorldAmbianceLight, MinimumElevationAndTurnThreshold) {
    WorldAmbiance ambiance;
    ambiance.azimuth = 90.0f;
    ambiance.elevation = 10.0f;
    ambiance.minimumElevation = 20.0f;
    ambiance.turnThreshold = 0.001f;
    const zefVector4 d = ambiance.GetShadowLightDirection();
    const double e = 20.0 * 3.14159265358979323846 / 180.0;
    EXPECT_NEAR(d.x, std::cos(e), 1e-6);
    EXPECT_NEAR(d.y, 0.0, 1e-6);
    EXPECT_NEAR(d.z, std::sin(e), 1e-6);
    EXPECT_EQ(d.w, 0.0f);
    ambiance.azimuth = 90.01f;
    const zefVector4 same = ambiance.GetShadowLightDirection();
    EXPECT_EQ(same.x, d.x);
    EXPECT_EQ(same.y, d.y) << "a turn below the threshold returns the previous direction";
    ambiance.azimuth = 180.0f;
    EXPECT_NE(ambiance.GetShadowLightDirection().y, d.y);
}

TEST(WorldUpdateSet, AddsOnceAndSkipsNothingElse) {
    World world;
    int calls = 0;
    System::Delegate d = System::Delegate::Function([](void* n) { ++*static_cast<int*>(n); }, &calls);
    EXPECT_TRUE(world.AddToSet(&d));
    EXPECT_FALSE(world.AddToSet(&d));
    world.UpdateWorldComponents();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(world.RemoveFromSet(&d));
    world.UpdateWorldComponents();
    EXPECT_EQ(calls, 1);
}

struct SkippedSurface : Graphic::ViewSurface {
    bool IsSkipped() const override { return true; }
};

TEST(WorldCulling, FirstSurfaceThatPassesTheSkipTestIsUsed) {
    World world;
    Entity entity;
    world.AddToEntityArray(&entity);
    WorldUpdateTasks::EntityListTask* task = world.GetUpdateTasks()->GetCullingTask();

    // No surface shows the world: no items.
    world.PrepareCullingFlags();
    EXPECT_EQ(task->GetRemaining(), 0);

    SkippedSurface skipped;
    Graphic::ViewSurface first, second;
    Graphic::View hidden, shown, later;
    hidden.world = shown.world = later.world = &world;
    hidden.fieldOfView = 0.1f;
    shown.fieldOfView = 1.0f;
    shown.cameraPosition = zefVector4::Set(3.0f, 4.0f, 0.0f, 1.0f);
    shown.cullingValues[1] = 7.0f;
    later.fieldOfView = 2.0f;
    skipped.GetViews().PushBack(&hidden);
    first.GetViews().PushBack(&shown);
    second.GetViews().PushBack(&later);
    SmallArray<Graphic::ViewSurface*>& surfaces = Graphic::GetViewSurfaces();
    surfaces.PushBack(&skipped);
    surfaces.PushBack(&first);
    surfaces.PushBack(&second);
    WorldAmbiance ambiance;
    ambiance.azimuth = 0.0f;
    ambiance.elevation = 90.0f;
    world.SetAmbiance(&ambiance);
    world.SetCullingDistances(2.0f, 10.0f);
    world.PrepareCullingFlags();
    const CullingParameters* p = world.GetCullingParameters();
    EXPECT_EQ(p->fieldOfView, 1.0f);
    EXPECT_FLOAT_EQ(p->screenFactor, std::tan(0.5f) * 2.414213f);
    EXPECT_EQ(p->cameraPosition.w, 0.0f);
    EXPECT_FLOAT_EQ(p->squaredCameraMotion, 25.0f);
    EXPECT_EQ(p->surfaceValues[1], 7.0f);
    EXPECT_EQ(p->squaredNearLimit, 4.0f);
    EXPECT_EQ(p->squaredFarLimit, 100.0f);
    EXPECT_NEAR(p->shadowOffset.z, -32.0f, 1e-4) << "light straight down";
    EXPECT_EQ(task->GetRemaining(), 1);
    EXPECT_FALSE(task->OwnsItems()) << "the entity array is borrowed";
    surfaces.Clear();
    world.SetAmbiance(nullptr);
}

struct BroadphaseProbe : PhysicComponent {
    int hooks = 0;
    void UpdateBroadphase() override { ++hooks; }
};

TEST(WorldPhysicStep, BroadphaseOnlyForEnabledComponentsOfList18) {
    World world;
    PhysicWorld physics(nullptr);
    world.SetPhysicWorld(&physics);
    BroadphaseProbe on, off;
    on.SetEnabled(true);
    world.GetEntityManager().AddToUpdateList(&on, PhysicWorld::kBroadphaseList);
    world.GetEntityManager().AddToUpdateList(&off, PhysicWorld::kBroadphaseList);
    world.GetUpdateTasks()->PhysicUpdate();
    EXPECT_EQ(on.hooks, 1);
    EXPECT_EQ(off.hooks, 0);
    EXPECT_EQ(physics.GetStepCount(), 1u);
    EXPECT_EQ(physics.GetBroadphaseUpdateCount(), 1u);
}

TEST(WorldParticles, NoGraphicWorldTakesNoLockAndTestsNothing) {
    World world;
    world.GetUpdateTasks()->SetupParticleShadowTest();
    EXPECT_EQ(world.GetUpdateTasks()->GetParticleShadowTask()->GetRemaining(), 0);
    world.GetUpdateTasks()->EndParticleShadowTest(); // nothing to release: must not leave a lock it never took
}

TEST(WorldRecordIds, WrapSkipsTheReservedKeyAndIdsInUse) {
    WorldRecordRegistry registry;
    WorldRecordRegistry::SetCounter(0xfffc);
    const uint32_t a = registry.RegisterVectors(zefVector4::UnitX(), zefVector4::UnitY(), false);
    const uint32_t b = registry.RegisterVectors(zefVector4::UnitX(), zefVector4::UnitY(), true);
    EXPECT_EQ(a, 0xfffdu);
    EXPECT_EQ(b, 0xfffeu);
    const uint32_t c = registry.RegisterVectors(zefVector4::UnitZ(), zefVector4::UnitZ(), false);
    EXPECT_EQ(c, 0u) << "0xffff is never an id";
    auto* record = static_cast<WorldRecordRegistry::VectorRecord*>(registry.Find(b));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->v[0].x, 0.0f);
    EXPECT_EQ(record->v[2].x, 1.0f);
    EXPECT_EQ(record->v[3].y, 1.0f);
    // The counter wraps onto ids in use: they are skipped.
    WorldRecordRegistry::SetCounter(0xfffc);
    EXPECT_EQ(registry.RegisterVectors(zefVector4::Zero(), zefVector4::Zero(), false), 1u);
    EXPECT_EQ(registry.Find(a), registry.Find(0xfffd));
    EXPECT_TRUE(registry.Unregister(a));
    EXPECT_FALSE(registry.Unregister(a));
    EXPECT_EQ(registry.Find(a), nullptr);
    EXPECT_EQ(registry.Find(0xffff), nullptr);
}

TEST(WorldRecordIds, AllInUseIsAFailure) {
    WorldRecordRegistry registry;
    for (uint32_t i = 0; i < 0xffff; ++i)
        ASSERT_NE(registry.RegisterVectors(zefVector4::Zero(), zefVector4::Zero(), false), WorldRecordRegistry::kNoId);
    EXPECT_EQ(registry.GetCount(), 0xffffu);
    EXPECT_EQ(registry.RegisterVectors(zefVector4::Zero(), zefVector4::Zero(), false), WorldRecordRegistry::kNoId);
    EXPECT_EQ(registry.GetCount(), 0xffffu);
}

// n = 0, m = 0: 46 bytes.
const std::vector<uint8_t> kFloorEmpty = {
    0, 0, 0, 0,                                     // n
    0, 0, 0, 0,                                     // m
    1, 0, 0, 0, 2, 0, 0, 0,                         // first pair
    3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, // record
    7, 0, 0, 0, 8, 0, 0, 0,                         // second pair
    9,                                              // byte (default 0)
    10, 0, 0, 0,                                    // word (default 8)
    11,                                             // byte (default 1)
};
// n = 3, m = 2.
const std::vector<uint8_t> kFloorSmall = {
    3, 0, 0, 0, 0xa1, 0xa2, 0xa3, 2, 0, 0, 0, 0x10, 0x20, 0x30, 0x40, 0xff, 0xff, 0xff, 0xff,
    1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0,
    0, 8, 0, 0, 0, 1,
};

bool LoadFloor(const std::vector<uint8_t>& bytes, FloorHeightData* data) {
    ByteSource source(bytes);
    BinaryReadStream stream;
    stream.Attach(&source, source.Size());
    return data->LoadBinary(&stream) && !stream.Failed();
}

TEST(FloorHeights, GoldenRecordsLoad) {
    ASSERT_EQ(kFloorEmpty.size(), 46u);
    FloorHeightData empty;
    ASSERT_TRUE(LoadFloor(kFloorEmpty, &empty));
    EXPECT_EQ(empty.heightSamples.GetSize(), 0u);
    EXPECT_EQ(empty.firstPair[1], 2u);
    EXPECT_EQ(empty.record[0], 3u);
    EXPECT_EQ(empty.record[3], 6u);
    EXPECT_EQ(empty.secondPair[1], 8u);
    EXPECT_EQ(empty.byteDefault0, 9);
    EXPECT_EQ(empty.word, 10u);
    EXPECT_EQ(empty.byteDefault1, 11);

    FloorHeightData small;
    ASSERT_TRUE(LoadFloor(kFloorSmall, &small));
    ASSERT_EQ(small.heightSamples.GetSize(), 3u);
    EXPECT_EQ(small.heightSamples[2], 0xa3);
    ASSERT_EQ(small.words.GetSize(), 2u);
    EXPECT_EQ(small.words[0], 0x40302010u);
    EXPECT_EQ(small.words[1], 0xffffffffu);
    EXPECT_EQ(small.word, 8u);
    EXPECT_EQ(small.byteDefault1, 1);

    FloorHeightData copy;
    ASSERT_TRUE(small.CloneInto(&copy));
    EXPECT_EQ(copy.heightSamples[1], 0xa2);
    EXPECT_EQ(copy.words[0], 0x40302010u);
    EXPECT_EQ(copy.record[2], 5u);
}

TEST(FloorHeights, TruncatedAndCorruptedRecordsFailAndChangeNothing) {
    FloorHeightData data;
    ASSERT_TRUE(LoadFloor(kFloorSmall, &data));
    for (size_t cut = 0; cut < kFloorSmall.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::vector<uint8_t> bytes(kFloorSmall.begin(), kFloorSmall.begin() + long(cut));
        EXPECT_FALSE(LoadFloor(bytes, &data));
        EXPECT_EQ(data.heightSamples.GetSize(), 3u);
        EXPECT_EQ(data.words.GetSize(), 2u);
    }
    std::vector<uint8_t> huge = kFloorSmall;
    huge[3] = 0x7f; // n far beyond the data
    EXPECT_FALSE(LoadFloor(huge, &data));
    std::vector<uint8_t> hugeWords = kFloorSmall;
    hugeWords[10] = 0x40; // m * 4 beyond the data
    EXPECT_FALSE(LoadFloor(hugeWords, &data));
    EXPECT_EQ(data.heightSamples[0], 0xa1);
}

} // namespace
