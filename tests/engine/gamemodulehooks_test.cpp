#include "ai/crowdherder.h"
#include "ai/gameplaycoordinatormanager.h"
#include "ai/navigationmeshupdate.h"
#include "ai/waypointhandling.h"
#include "anim/pendulumbonegamedata.h"
#include "engine/gamemodule.h"
#include "engine/statechart/gamestatechartregistration.h"
#include "engine/physic/physicquerystep.h"
#include "game/profile/playerprogression.h"
#include "game/world/aiobjectlistmanager.h"
#include "game/world/gamestatus.h"
#include "sound/soundambiencemanager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using HookLog = std::vector<std::string>;

std::string Arg(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }
std::string Arg(float v) { return std::to_string(v); }

class RecordingHerder : public CrowdHerder {
public:
    explicit RecordingHerder(World* world) : CrowdHerder(world) {}
    HookLog* log = nullptr;
    void AttachToAIEngine(AIEngineBase* e) override { log->push_back("herder.attach " + Arg(e)); }
    void RegisterWithAIEngine(AIEngineBase* e) override { log->push_back("herder.register " + Arg(e)); }
    void GlobalUpdateBegin(float v) override { log->push_back("herder.globalBegin " + Arg(v)); }
    void GlobalUpdateEnd(float v) override { log->push_back("herder.globalEnd " + Arg(v)); }
    void UpdateStep1(float v) override { log->push_back("herder.step1 " + Arg(v)); }
    void SoundUpdateBegin() override { log->push_back("herder.soundBegin"); }
    void SoundUpdateEnd() override { log->push_back("herder.soundEnd"); }
};

// One recording class per manager; each writes "<tag>.<step> <argument>".
template <typename Base>
class RecordingAIManager : public Base {
public:
    RecordingAIManager(HookLog* l, const char* t) : log(l), tag(t) {}
    HookLog* log;
    std::string tag;
    void SetUpForAIEngine(AIEngineBase* e) override { log->push_back(tag + ".setUp " + Arg(e)); }
    void GlobalUpdate(float v) override { log->push_back(tag + ".global " + Arg(v)); }
};

class RecordingCoordinator : public RecordingAIManager<GameplayCoordinatorManager> {
public:
    using RecordingAIManager::RecordingAIManager;
    bool first = true, second = true;
    bool QueryAIUpdateFirst() override {
        log->push_back("coordinator.first");
        return first;
    }
    bool QueryAIUpdateSecond() override {
        log->push_back("coordinator.second");
        return second;
    }
};

class RecordingPhysicQuery : public PhysicQueryStep {
public:
    explicit RecordingPhysicQuery(HookLog* l) : log(l) {}
    HookLog* log;
    void SetUpForAIEngine(AIEngineBase* e) override { log->push_back("physicQuery.setUp " + Arg(e)); }
};

class RecordingNavigationMesh : public NavigationMeshUpdate {
public:
    explicit RecordingNavigationMesh(HookLog* l) : log(l) {}
    HookLog* log;
    void GlobalUpdate(float v) override { log->push_back("navMesh.global " + Arg(v)); }
};

class RecordingWayPoints : public WayPointHandling {
public:
    explicit RecordingWayPoints(HookLog* l) : log(l) {}
    HookLog* log;
    void HandleWayPoint(Object* w) override { log->push_back("wayPoints " + Arg(w)); }
};

class RecordingProgression : public PlayerProgression {
public:
    explicit RecordingProgression(HookLog* l) : log(l) {}
    HookLog* log;
    void OnProgressionEvent(Object* o, uint32_t a, uint32_t b) override {
        log->push_back("progression.event " + Arg(o) + " " + std::to_string(a) + " " + std::to_string(b));
    }
    void OnPlayerEntity(Entity* p) override { log->push_back("progression.player " + Arg(p)); }
};

// The start-up routines record through this pointer; routines are plain functions.
HookLog* g_routineLog = nullptr;

template <int N>
void RoutineUp() {
    g_routineLog->push_back("up " + std::to_string(N));
}
template <int N>
void RoutineDown() {
    g_routineLog->push_back("down " + std::to_string(N));
}

class GameModuleHooks : public ::testing::Test {
protected:
    void SetUp() override {
        CrowdHerder::DestroySingleton();
        module = new GameModule();
    }
    void TearDown() override {
        delete module;
        CrowdHerder::DestroySingleton();
        g_routineLog = nullptr;
    }

    RecordingCoordinator* InstallRecorders() {
        herder = static_cast<RecordingHerder*>(CrowdHerder::CreateSingleton<RecordingHerder>());
        herder->log = &log;
        GameManagers m;
        m.physicQuery = new RecordingPhysicQuery(&log);
        m.soundAmbience = new RecordingAIManager<SoundAmbienceManager>(&log, "ambience");
        auto* coordinator = new RecordingCoordinator(&log, "coordinator");
        m.coordinator = coordinator;
        m.gameStatus = new RecordingAIManager<GameStatus>(&log, "status");
        m.objectList = new RecordingAIManager<AIObjectListManager>(&log, "objectList");
        m.statecharts = new RecordingAIManager<GameStatechartRegistration>(&log, "statecharts");
        m.navigationMesh = new RecordingNavigationMesh(&log);
        m.wayPoints = new RecordingWayPoints(&log);
        m.playerProgression = new RecordingProgression(&log);
        module->SetManagers(m);
        return coordinator;
    }

    GameModule* module = nullptr;
    RecordingHerder* herder = nullptr;
    HookLog log;
};

TEST_F(GameModuleHooks, StartUpAndShutdownRunTheManagerRoutinesInOrder) {
    uint32_t count = 0;
    const GameManagerRoutine* defaults = GameModule::GetDefaultManagerRoutines(&count);
    ASSERT_EQ(14u, count);
    EXPECT_STREQ("PhysicQueryCollectors", defaults[0].name);
    EXPECT_STREQ("SaveGameDataManager", defaults[9].name);
    EXPECT_STREQ("ReflectedContainerType", defaults[count - 1].name);

    const GameManagerRoutine routines[] = {
        {"a", RoutineUp<1>, RoutineDown<1>}, {"b", RoutineUp<2>, nullptr}, {"c", RoutineUp<3>, RoutineDown<3>}};
    g_routineLog = &log;
    module->SetManagerRoutines(routines, 3);
    module->StartGame();
    EXPECT_NE(nullptr, module->GetAIComponentService());
    EXPECT_NE(nullptr, module->GetGameState());
    module->ShutdownGame();
    EXPECT_EQ(nullptr, module->GetAIComponentService());
    EXPECT_EQ(nullptr, module->GetGameState());
    EXPECT_EQ((HookLog{"up 1", "up 2", "up 3", "down 3", "down 1"}), log);
}

TEST_F(GameModuleHooks, FrameHooksReachTheManagersInTableOrder) {
    RecordingCoordinator* coordinator = InstallRecorders();
    int engineTag = 0, objectTag = 0, playerTag = 0, wayPointTag = 0;
    auto* engine = reinterpret_cast<AIEngineBase*>(&engineTag);
    auto* object = reinterpret_cast<Object*>(&objectTag);
    auto* player = reinterpret_cast<Entity*>(&playerTag);
    auto* wayPoint = reinterpret_cast<Object*>(&wayPointTag);
    const std::string e = Arg(engine), v = Arg(0.5f);

    module->SetUpAIEngine(engine);                  // 7
    module->AIGlobalUpdate(0.5f);                   // 8
    coordinator->first = false;
    EXPECT_FALSE(module->AIUpdate(0.25f));          // 9
    EXPECT_TRUE(module->AIUpdateLate());            // 10
    module->ForwardProgressionEvent(object, 7, 9);  // 13
    module->OnPlayerEntityEnter(player);            // 14
    module->OnPlayerEntityLeave(player);            // 15
    module->SoundUpdateBegin();                     // 16
    module->CreateCrowdHerder();                    // 17: the recording herder stays
    module->SoundUpdateEnd();                       // 18
    module->OnWayPointLinksUpdated(wayPoint);       // 20

    const HookLog expected = {
        "herder.attach " + e, "herder.register " + e, "physicQuery.setUp " + e, "ambience.setUp " + e,
        "coordinator.setUp " + e, "status.setUp " + e, "objectList.setUp " + e, "statecharts.setUp " + e,
        "statecharts.global " + v, "status.global " + v, "coordinator.global " + v, "herder.globalBegin " + v,
        "navMesh.global " + v, "herder.globalEnd " + v, "ambience.global " + v, "objectList.global " + v,
        "herder.step1 " + Arg(0.25f), "coordinator.first",
        "coordinator.second",
        "progression.event " + Arg(object) + " 7 9",
        "progression.player " + Arg(player), "progression.player " + Arg(player),
        "herder.soundBegin", "herder.soundEnd",
        "wayPoints " + Arg(wayPoint),
    };
    EXPECT_EQ(expected, log);
    EXPECT_EQ(herder, CrowdHerder::GetSingleton());

    PendulumBoneGameData* data = module->CreatePendulumBoneGameData(); // 19
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(data) % 16);
    PendulumBoneGameData::Destroy(data);
}

TEST_F(GameModuleHooks, HooksWithoutManagersDoNothingAndAiEngineCreationFillsThem) {
    module->AIGlobalUpdate(1.0f);
    EXPECT_TRUE(module->AIUpdate(1.0f));
    EXPECT_TRUE(module->AIUpdateLate());
    module->ForwardProgressionEvent(nullptr, 1, 2);
    module->OnWayPointLinksUpdated(nullptr);
    module->SetUpAIEngine(nullptr);
    const GameManagers& m = module->GetManagers();
    EXPECT_NE(nullptr, m.physicQuery);
    EXPECT_NE(nullptr, m.soundAmbience);
    EXPECT_NE(nullptr, m.coordinator);
    EXPECT_NE(nullptr, m.gameStatus);
    EXPECT_NE(nullptr, m.objectList);
    EXPECT_NE(nullptr, m.statecharts);
    EXPECT_NE(nullptr, m.navigationMesh);
    EXPECT_NE(nullptr, m.wayPoints);
    EXPECT_EQ(nullptr, m.playerProgression); // supplied by its owner, never made here
    EXPECT_TRUE(module->AIUpdate(1.0f));
}

TEST_F(GameModuleHooks, CrowdHerderIsCreatedOnceAligned) {
    EXPECT_EQ(nullptr, CrowdHerder::GetSingleton());
    module->CreateCrowdHerder();
    CrowdHerder* first = CrowdHerder::GetSingleton();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(first) % 16);
    module->CreateCrowdHerder();
    EXPECT_EQ(first, CrowdHerder::GetSingleton());
}

TEST_F(GameModuleHooks, CrowdValueRule) {
    int entityTag = 0, otherTag = 0;
    const auto* entity = reinterpret_cast<const Entity*>(&entityTag);
    const auto* other = reinterpret_cast<const Entity*>(&otherTag);
    EXPECT_TRUE(module->IsCrowdValueAbove(entity)); // no herder at all
    module->CreateCrowdHerder();
    CrowdHerder* herder = CrowdHerder::GetSingleton();
    ASSERT_NE(nullptr, herder);
    ASSERT_TRUE(herder->SetEntityValue(other, 0.0f));
    EXPECT_TRUE(module->IsCrowdValueAbove(entity)); // herder without a record for it

    struct Case {
        float value;
        bool expected;
    };
    const Case cases[] = {
        {0.0f, false}, {0.5f, false}, {0.75f, false}, {std::nextafter(0.75f, 1.0f), true},
        {0.76f, true}, {1.0f, true},  {-1.0f, false}, {NAN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(herder->SetEntityValue(entity, c.value));
        EXPECT_EQ(c.expected, module->IsCrowdValueAbove(entity));
    }
    herder->RemoveEntityRecord(entity);
    EXPECT_TRUE(module->IsCrowdValueAbove(entity));
    EXPECT_FALSE(module->IsCrowdValueAbove(other));
}

} // namespace
