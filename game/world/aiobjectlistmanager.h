#pragma once
// The AI object list manager as the game's AI frame hooks reach it: set up with the AI engine, stepped by the AI global update.

class AIEngineBase;

class AIObjectListManager {
public:
    AIObjectListManager() = default;
    virtual ~AIObjectListManager() = default;
    AIObjectListManager(const AIObjectListManager&) = delete;
    AIObjectListManager& operator=(const AIObjectListManager&) = delete;

    // AI engine creation.
    virtual void SetUpForAIEngine(AIEngineBase* engine);
    // The AI global update's step, with the update's value.
    virtual void GlobalUpdate(float value);
};
