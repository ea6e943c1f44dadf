#pragma once
// The save-game manager as the frame and the world restart drive it: its per-frame step,
// its restart clear and the mission-history-disabled byte taken from the configuration.

#include <atomic>
#include <cstdint>

class SaveGameManager {
public:
    SaveGameManager() = default;
    virtual ~SaveGameManager() = default;
    SaveGameManager(const SaveGameManager&) = delete;
    SaveGameManager& operator=(const SaveGameManager&) = delete;

    static SaveGameManager* GetInstance() { return s_instance.load(std::memory_order_acquire); }
    static SaveGameManager* SetInstance(SaveGameManager* m) { return s_instance.exchange(m); }
    // Creates the process-wide one when there is none (never destroyed by the game).
    static SaveGameManager* Create() {
        if (GetInstance() == nullptr)
            SetInstance(new SaveGameManager);
        return GetInstance();
    }

    virtual void Step() {}
    virtual void RestartClear() {}
    void SetMissionHistoryDisabled(uint8_t flag) { m_missionHistoryDisabled = flag; }
    uint8_t IsMissionHistoryDisabled() const { return m_missionHistoryDisabled; }

private:
    uint8_t m_missionHistoryDisabled = 0;
    static inline std::atomic<SaveGameManager*> s_instance{nullptr};
};
