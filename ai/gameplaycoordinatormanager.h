#pragma once
// The default gameplay coordinator manager as the game's AI frame hooks reach
// it: set up with the AI engine, stepped by the AI global update, and asked
// twice per AI update for its answer.

class AIEngineBase;

class GameplayCoordinatorManager {
public:
    GameplayCoordinatorManager() = default;
    virtual ~GameplayCoordinatorManager() = default;
    GameplayCoordinatorManager(const GameplayCoordinatorManager&) = delete;
    GameplayCoordinatorManager& operator=(const GameplayCoordinatorManager&) = delete;

    virtual void SetUpForAIEngine(AIEngineBase* engine);
    virtual void GlobalUpdate(float value);
    // The AI update's first and second queries; true while no coordinator objects.
    virtual bool QueryAIUpdateFirst();
    virtual bool QueryAIUpdateSecond();
};
