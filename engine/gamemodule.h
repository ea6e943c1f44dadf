#pragma once
// The engine's one way into the game layer: operations that the engine calls at
// fixed points of start-up, of the AI frame and of shutdown. Created by engine
// initialisation before class registration and destroyed at engine shutdown.

#include <cstdint>

class GameAIComponentService;
class GameState;

class GameModule {
public:
    static GameModule* Create();
    static void Destroy(GameModule* module);
    // Null before Create and after Destroy.
    static GameModule* Get() { return s_instance; }

    GameModule() = default;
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
    virtual uint32_t GetConstantA() const;           // 21
    virtual uint32_t GetConstantB() const;           // 22
    virtual GameAIComponentService* GetAIComponentService() const; // 23

    GameState* GetGameState() const { return m_gameState; }

private:
    static GameModule* s_instance;

    GameAIComponentService* m_aiComponentService = nullptr;
    GameState* m_gameState = nullptr;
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
