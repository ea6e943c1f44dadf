#pragma once
// The game statechart registration's per-AI-engine part: set up with the AI engine, stepped first by the AI global update.

class AIEngineBase;

class GameStatechartRegistration {
public:
    GameStatechartRegistration() = default;
    virtual ~GameStatechartRegistration() = default;
    GameStatechartRegistration(const GameStatechartRegistration&) = delete;
    GameStatechartRegistration& operator=(const GameStatechartRegistration&) = delete;

    // AI engine creation.
    virtual void SetUpForAIEngine(AIEngineBase* engine);
    // The AI global update's step, with the update's value.
    virtual void GlobalUpdate(float value);
};
