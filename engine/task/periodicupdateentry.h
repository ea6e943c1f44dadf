#pragma once
// One periodic update: a due time on the engine clock (30000 ticks per second) and
// the work. Entries reschedule themselves from Update; the manager never advances
// a due time.

#include <cstdint>

namespace Engine {

class PeriodicUpdateManager;

class PeriodicUpdateEntry {
public:
    PeriodicUpdateEntry() = default;
    virtual ~PeriodicUpdateEntry();
    PeriodicUpdateEntry(const PeriodicUpdateEntry&) = delete;
    PeriodicUpdateEntry& operator=(const PeriodicUpdateEntry&) = delete;

    virtual void Update() = 0;

    // Needs a manager; a registered entry is not added twice.
    void Register();
    void Unregister();
    void SetDueNow();
    // From the previous due time keeps a fixed rate without drift and skips missed
    // periods; otherwise from now.
    void SetDueIn(float seconds, bool fromPrevious);

    void SetManager(PeriodicUpdateManager* manager) { m_manager = manager; }
    PeriodicUpdateManager* GetManager() const { return m_manager; }
    bool IsRegistered() const { return m_registered != 0; }
    int64_t GetDueTime() const { return m_dueTime; }
    void SetDueTime(int64_t ticks);

private:
    friend class PeriodicUpdateManager;
    int64_t Now() const;

    int64_t m_dueTime = 0;
    uint8_t m_registered = 0;
    PeriodicUpdateManager* m_manager = nullptr;
};

} // namespace Engine
