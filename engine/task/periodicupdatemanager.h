#pragma once
// Runs many small updates that are due only every so often: each run a setup task
// sorts the entries by due time (only when something changed) and pushes the due
// ones onto a macro task that updates them on up to eight task threads.

#include "engine/task/callbacktask.h"
#include "engine/task/periodicupdateentry.h"
#include "engine/task/threadlocklessptrstackmacrotask.h"
#include "kestle/containers/smallarray.h"

#include <cstdint>

namespace Engine {

class PeriodicUpdateManager {
public:
    // The current engine time in ticks; the default reads the global engine clock.
    using TimeSource = int64_t (*)(void* user);

    PeriodicUpdateManager();
    // Entries lose their manager and their registration.
    ~PeriodicUpdateManager();
    PeriodicUpdateManager(const PeriodicUpdateManager&) = delete;
    PeriodicUpdateManager& operator=(const PeriodicUpdateManager&) = delete;

    void AddEntry(PeriodicUpdateEntry* entry);
    bool RemoveEntry(PeriodicUpdateEntry* entry);
    void MarkUnsorted();
    // setup after task; returns the update task for the owner's next link.
    System::Task* ChainAfter(System::Task* task);
    // The setup task's work, once per run.
    void Setup();

    void SetTimeSource(TimeSource source, void* user) {
        m_timeSource = source;
        m_timeUser = user;
    }
    int64_t GetNow() const;

    System::CallbackTask* GetSetupTask() { return &m_setupTask; }
    System::ThreadLocklessPtrStackMacroTask* GetUpdateTask() { return &m_updateTask; }
    const SmallArray<PeriodicUpdateEntry*>& GetEntries() const { return m_entries; }
    bool IsUnsorted() const { return m_unsorted != 0; }

private:
    uint8_t m_unsorted = 0;
    SmallArray<PeriodicUpdateEntry*> m_entries;
    System::CallbackTask m_setupTask;
    System::ThreadLocklessPtrStackMacroTask m_updateTask;
    TimeSource m_timeSource = nullptr;
    void* m_timeUser = nullptr;
};

} // namespace Engine
