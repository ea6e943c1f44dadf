#pragma once
// The engine's one way into the game layer: operations that the engine calls at
// fixed points of start-up, of the AI frame and of shutdown. Created by engine
// initialisation before class registration and destroyed at engine shutdown.

#include <cstdint>

class AIEngineBase;
class AIObjectListManager;
class Entity;
class GameAIComponentService;
class GameState;
class GameStatechartRegistration;
class GameStatus;
class GameplayCoordinatorManager;
class NavigationMeshUpdate;
class Object;
class PendulumBoneGameData;
class PhysicQueryStep;
class PlayerProgression;
class SoundAmbienceManager;
class WayPointHandling;

// One game manager's start-up and shutdown routines; either may be null while
// that manager has nothing to do at game start-up or shutdown.
struct GameManagerRoutine {
    const char* name;
    void (*startUp)();
    void (*shutDown)();
};

// The game managers that the AI frame hooks reach. The game module owns every
// non-null member and deletes it at its destruction; AI engine creation fills
// the null ones it sets up (player progression is supplied by its owner).
struct GameManagers {
    PhysicQueryStep* physicQuery = nullptr;
    SoundAmbienceManager* soundAmbience = nullptr;
    GameplayCoordinatorManager* coordinator = nullptr;
    GameStatus* gameStatus = nullptr;
    AIObjectListManager* objectList = nullptr;
    GameStatechartRegistration* statecharts = nullptr;
    NavigationMeshUpdate* navigationMesh = nullptr;
    WayPointHandling* wayPoints = nullptr;
    PlayerProgression* playerProgression = nullptr;
};

class GameModule {
public:
    static GameModule* Create();
    static void Destroy(GameModule* module);
    // Null before Create and after Destroy.
    static GameModule* Get() { return s_instance; }

    GameModule();
    virtual ~GameModule();
    GameModule(const GameModule&) = delete;
    GameModule& operator=(const GameModule&) = delete;

    // Operations in table order.
    virtual void RegisterClasses();                  // 1: the game class list
    virtual void RegisterStatecharts();              // 2: after class validation
    virtual bool OnBootStrap();                      // 3
    virtual bool OnBootStrapLate();                  // 4
    virtual void StartGame();                        // 5: AI engine start
    virtual void ShutdownGame();                     // 6: AI engine shutdown
    virtual void SetUpAIEngine(AIEngineBase* engine); // 7: AI engine creation
    virtual void AIGlobalUpdate(float value);        // 8
    virtual bool AIUpdate(float value);              // 9: the coordinator manager's first answer
    virtual bool AIUpdateLate();                     // 10: its second answer
    virtual void AIUpdateIdle(float value);          // 11: nothing
    virtual void AIUpdateIdleLate(float value);      // 12: nothing
    virtual void ForwardProgressionEvent(Object* object, uint32_t first, uint32_t second); // 13
    virtual void OnPlayerEntityEnter(Entity* player); // 14
    virtual void OnPlayerEntityLeave(Entity* player); // 15
    virtual void SoundUpdateBegin();                 // 16
    virtual void CreateCrowdHerder();                // 17: once; later calls keep the first herder
    virtual void SoundUpdateEnd();                   // 18
    // 19: the caller keeps the object and frees it with PendulumBoneGameData::Destroy.
    virtual PendulumBoneGameData* CreatePendulumBoneGameData();
    virtual void OnWayPointLinksUpdated(Object* wayPoint); // 20
    virtual uint32_t GetConstantA() const;           // 21
    virtual uint32_t GetConstantB() const;           // 22
    virtual GameAIComponentService* GetAIComponentService() const; // 23
    // 24: true without a crowd-herder record for the entity, else true when its value exceeds kCrowdValueThreshold.
    virtual bool IsCrowdValueAbove(const Entity* entity) const;

    static constexpr float kCrowdValueThreshold = 0.75f;

    // The managers' start-up routines in the order game start-up runs them;
    // game shutdown runs their shutdown routines in reverse order.
    static const GameManagerRoutine* GetDefaultManagerRoutines(uint32_t* count);
    // Replaces the routine list (the array must outlive the module).
    void SetManagerRoutines(const GameManagerRoutine* routines, uint32_t count);
    // Deletes the managers held so far and takes these in their place.
    void SetManagers(const GameManagers& managers);
    const GameManagers& GetManagers() const { return m_managers; }

    GameState* GetGameState() const { return m_gameState; }

private:
    static GameModule* s_instance;

    GameAIComponentService* m_aiComponentService = nullptr;
    GameState* m_gameState = nullptr;
    GameManagers m_managers;
    const GameManagerRoutine* m_routines = nullptr;
    uint32_t m_routineCount = 0;
};

// Receives the engine's AI components as they are created, started, stopped
// and removed; lives from game start-up to game shutdown.
class GameAIComponentService {
public:
    virtual ~GameAIComponentService() = default;
};

// The game's state, created last by game start-up and destroyed by game shutdown.
class GameState {
public:
    virtual ~GameState() = default;
};
