#pragma once
// The sound ambience manager as the game's AI frame hooks reach it: set up with the AI engine, stepped by the AI global update.

class AIEngineBase;

class SoundAmbienceManager {
public:
    SoundAmbienceManager() = default;
    virtual ~SoundAmbienceManager() = default;
    SoundAmbienceManager(const SoundAmbienceManager&) = delete;
    SoundAmbienceManager& operator=(const SoundAmbienceManager&) = delete;

    // AI engine creation.
    virtual void SetUpForAIEngine(AIEngineBase* engine);
    // The AI global update's step, with the update's value.
    virtual void GlobalUpdate(float value);
};
