#pragma once
// The mission manager as the mission listener lists see it: the global
// instance, when there is one, and the state listener it embeds, which every
// mission listener list registers at construction.

#include "engine/event/missionlistenable.h"

class MissionManager {
public:
    MissionManager() = default;
    virtual ~MissionManager() = default;
    MissionManager(const MissionManager&) = delete;
    MissionManager& operator=(const MissionManager&) = delete;

    // The per-frame update ("::Ai::MissionManager::Update") of the Step task.
    virtual void Update() {}

    // Null when there is no mission manager.
    static MissionManager* GetInstance() { return s_instance; }
    static void SetInstance(MissionManager* manager) { s_instance = manager; }

    MissionStateListener* GetStateListener() { return m_stateListener; }
    void SetStateListener(MissionStateListener* listener) { m_stateListener = listener; }

private:
    static inline MissionManager* s_instance = nullptr;
    MissionStateListener* m_stateListener = nullptr;
};
