#pragma once
// The game status object as the game's AI frame hooks reach it: set up with the AI engine, stepped by the AI global update.

class AIEngineBase;

class GameStatus {
public:
    GameStatus() = default;
    virtual ~GameStatus() = default;
    GameStatus(const GameStatus&) = delete;
    GameStatus& operator=(const GameStatus&) = delete;

    // AI engine creation.
    virtual void SetUpForAIEngine(AIEngineBase* engine);
    // The AI global update's step, with the update's value.
    virtual void GlobalUpdate(float value);
};
