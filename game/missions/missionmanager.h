#pragma once
// The mission manager as the mission listener lists see it: the global
// instance, when there is one, and the state listener it embeds, which every
// mission listener list registers at construction.

#include "engine/event/missionlistenable.h"
#include "kestle/containers/smallarray.h"

#include <cstdint>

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

    // Loads the mission root with the test mission (0: none). Without mission data
    // (no root under the id) nothing is loaded.
    virtual void LoadMissionRoot(uint32_t rootID, uint32_t testMissionID) {
        m_rootID = rootID;
        m_testMissionID = testMissionID;
    }
    void AddPendingMission(uint32_t missionID) { m_pendingMissions.PushBack(missionID); }
    uint32_t GetMissionRootID() const { return m_rootID; }
    uint32_t GetTestMissionID() const { return m_testMissionID; }
    const SmallArray<uint32_t>& GetPendingMissions() const { return m_pendingMissions; }

    MissionStateListener* GetStateListener() { return m_stateListener; }
    void SetStateListener(MissionStateListener* listener) { m_stateListener = listener; }

private:
    static inline MissionManager* s_instance = nullptr;
    MissionStateListener* m_stateListener = nullptr;
    uint32_t m_rootID = 0;
    uint32_t m_testMissionID = 0;
    SmallArray<uint32_t> m_pendingMissions;
};
