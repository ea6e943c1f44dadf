#include "engine/gamemodule.h"

#include "ai/crowdherder.h"
#include "ai/gameplaycoordinatormanager.h"
#include "ai/navigationmeshupdate.h"
#include "ai/waypointhandling.h"
#include "anim/pendulumbonegamedata.h"
#include "engine/gameclasslist.h"
#include "engine/statechart/gamestatechartregistration.h"
#include "engine/physic/physicquerystep.h"
#include "engine/statechart/registeredstatecharts.h"
#include "game/profile/playerprogression.h"
#include "game/world/aiobjectlistmanager.h"
#include "game/world/gamestatus.h"
#include "sound/soundambiencemanager.h"

#include <new>

GameModule* GameModule::s_instance = nullptr;

GameModule* GameModule::Create() {
    if (s_instance)
        return s_instance;
    s_instance = new (std::nothrow) GameModule();
    return s_instance;
}

void GameModule::Destroy(GameModule* module) {
    if (module == s_instance)
        s_instance = nullptr;
    delete module;
}

namespace {

// Game start-up order. A manager whose routines are not part of the game yet
// keeps its place with null routines.
constexpr GameManagerRoutine kManagerRoutines[] = {
    {"PhysicQueryCollectors", nullptr, nullptr},
    {"ReactionData", nullptr, nullptr},
    {"RankManager", nullptr, nullptr},
    {"RankManagerData", nullptr, nullptr},
    {"SecondaryTargetCameraManager", nullptr, nullptr},
    {"HeadButtonCameraManager", nullptr, nullptr},
    {"CameraManager3", nullptr, nullptr},
    {"CameraManager4", nullptr, nullptr},
    {"CameraManager5", nullptr, nullptr},
    {"SaveGameDataManager", nullptr, nullptr},
    {"PlayerDeathListener", nullptr, nullptr},
    {"HumanActorContextTables", nullptr, nullptr},
    {"NPCFightBehaviorProfiles", nullptr, nullptr},
    {"ReflectedContainerType", nullptr, nullptr},
};

void DeleteManagers(GameManagers& managers) {
    delete managers.physicQuery;
    delete managers.soundAmbience;
    delete managers.coordinator;
    delete managers.gameStatus;
    delete managers.objectList;
    delete managers.statecharts;
    delete managers.navigationMesh;
    delete managers.wayPoints;
    delete managers.playerProgression;
    managers = GameManagers{};
}

template <typename T>
T* CreateIfMissing(T*& slot) {
    if (!slot)
        slot = new (std::nothrow) T();
    return slot;
}

} // namespace

const GameManagerRoutine* GameModule::GetDefaultManagerRoutines(uint32_t* count) {
    if (count)
        *count = static_cast<uint32_t>(sizeof(kManagerRoutines) / sizeof(kManagerRoutines[0]));
    return kManagerRoutines;
}

GameModule::GameModule() { m_routines = GetDefaultManagerRoutines(&m_routineCount); }

GameModule::~GameModule() {
    delete m_gameState;
    delete m_aiComponentService;
    DeleteManagers(m_managers);
}

void GameModule::SetManagerRoutines(const GameManagerRoutine* routines, uint32_t count) {
    m_routines = routines;
    m_routineCount = routines ? count : 0;
}

void GameModule::SetManagers(const GameManagers& managers) {
    DeleteManagers(m_managers);
    m_managers = managers;
}

void GameModule::RegisterClasses() { Engine::GameClassList::RegisterBuilt(); }

void GameModule::RegisterStatecharts() { Engine::Init::Statechart::RegisteredStatecharts::Kestrin2(); }

bool GameModule::OnBootStrap() { return true; }

bool GameModule::OnBootStrapLate() { return true; }

void GameModule::StartGame() {
    // The service exists before any manager starts, since starting managers may create AI components.
    if (!m_aiComponentService)
        m_aiComponentService = new (std::nothrow) GameAIComponentService();
    for (uint32_t i = 0; i < m_routineCount; ++i)
        if (m_routines[i].startUp)
            m_routines[i].startUp();
    if (!m_gameState)
        m_gameState = new (std::nothrow) GameState();
}

void GameModule::ShutdownGame() {
    for (uint32_t i = m_routineCount; i-- > 0;)
        if (m_routines[i].shutDown)
            m_routines[i].shutDown();
    delete m_aiComponentService;
    m_aiComponentService = nullptr;
    delete m_gameState;
    m_gameState = nullptr;
}

uint32_t GameModule::GetConstantA() const { return 0x2569D322u; }

uint32_t GameModule::GetConstantB() const { return 0x3B4A6518u; }

GameAIComponentService* GameModule::GetAIComponentService() const { return m_aiComponentService; }

void GameModule::SetUpAIEngine(AIEngineBase* engine) {
    if (CrowdHerder* herder = CrowdHerder::GetSingleton()) {
        herder->AttachToAIEngine(engine);
        herder->RegisterWithAIEngine(engine);
    }
    if (PhysicQueryStep* physicQuery = CreateIfMissing(m_managers.physicQuery))
        physicQuery->SetUpForAIEngine(engine);
    if (SoundAmbienceManager* ambience = CreateIfMissing(m_managers.soundAmbience))
        ambience->SetUpForAIEngine(engine);
    if (GameplayCoordinatorManager* coordinator = CreateIfMissing(m_managers.coordinator))
        coordinator->SetUpForAIEngine(engine);
    if (GameStatus* status = CreateIfMissing(m_managers.gameStatus))
        status->SetUpForAIEngine(engine);
    if (AIObjectListManager* objectList = CreateIfMissing(m_managers.objectList))
        objectList->SetUpForAIEngine(engine);
    if (GameStatechartRegistration* statecharts = CreateIfMissing(m_managers.statecharts))
        statecharts->SetUpForAIEngine(engine);
    CreateIfMissing(m_managers.navigationMesh);
    CreateIfMissing(m_managers.wayPoints);
}

void GameModule::AIGlobalUpdate(float value) {
    CrowdHerder* herder = CrowdHerder::GetSingleton();
    if (m_managers.statecharts)
        m_managers.statecharts->GlobalUpdate(value);
    if (m_managers.gameStatus)
        m_managers.gameStatus->GlobalUpdate(value);
    if (m_managers.coordinator)
        m_managers.coordinator->GlobalUpdate(value);
    if (herder)
        herder->GlobalUpdateBegin(value);
    if (m_managers.navigationMesh)
        m_managers.navigationMesh->GlobalUpdate(value);
    if (herder)
        herder->GlobalUpdateEnd(value);
    if (m_managers.soundAmbience)
        m_managers.soundAmbience->GlobalUpdate(value);
    if (m_managers.objectList)
        m_managers.objectList->GlobalUpdate(value);
}

bool GameModule::AIUpdate(float value) {
    if (CrowdHerder* herder = CrowdHerder::GetSingleton())
        herder->UpdateStep1(value);
    return m_managers.coordinator ? m_managers.coordinator->QueryAIUpdateFirst() : true;
}

bool GameModule::AIUpdateLate() {
    return m_managers.coordinator ? m_managers.coordinator->QueryAIUpdateSecond() : true;
}

void GameModule::AIUpdateIdle(float) {}

void GameModule::AIUpdateIdleLate(float) {}

void GameModule::ForwardProgressionEvent(Object* object, uint32_t first, uint32_t second) {
    if (m_managers.playerProgression)
        m_managers.playerProgression->OnProgressionEvent(object, first, second);
}

void GameModule::OnPlayerEntityEnter(Entity* player) {
    if (m_managers.playerProgression)
        m_managers.playerProgression->OnPlayerEntity(player);
}

void GameModule::OnPlayerEntityLeave(Entity* player) {
    if (m_managers.playerProgression)
        m_managers.playerProgression->OnPlayerEntity(player);
}

void GameModule::SoundUpdateBegin() {
    if (CrowdHerder* herder = CrowdHerder::GetSingleton())
        herder->SoundUpdateBegin();
}

void GameModule::CreateCrowdHerder() { CrowdHerder::CreateSingleton(); }

void GameModule::SoundUpdateEnd() {
    if (CrowdHerder* herder = CrowdHerder::GetSingleton())
        herder->SoundUpdateEnd();
}

PendulumBoneGameData* GameModule::CreatePendulumBoneGameData() { return PendulumBoneGameData::Create(); }

void GameModule::OnWayPointLinksUpdated(Object* wayPoint) {
    if (m_managers.wayPoints)
        m_managers.wayPoints->HandleWayPoint(wayPoint);
}

bool GameModule::IsCrowdValueAbove(const Entity* entity) const {
    const CrowdHerder* herder = CrowdHerder::GetSingleton();
    float value = 0.0f;
    if (!herder || !herder->FindEntityValue(entity, &value))
        return true;
    return value > kCrowdValueThreshold;
}
