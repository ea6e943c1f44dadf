#include "engine/task/periodicupdatemanager.h"

#include "kestle/thread/clock.h"

#include <algorithm>

namespace Engine {

namespace {

int64_t GlobalNow() {
    System::Clock* clock = System::GetGlobalClock();
    return clock ? int64_t(clock->GetTotalTicks()) : 0;
}

void UpdateItem(void* item) { static_cast<PeriodicUpdateEntry*>(item)->Update(); }

} // namespace

// --- PeriodicUpdateEntry -------------------------------------------------------------

PeriodicUpdateEntry::~PeriodicUpdateEntry() { Unregister(); }

int64_t PeriodicUpdateEntry::Now() const { return m_manager ? m_manager->GetNow() : GlobalNow(); }

void PeriodicUpdateEntry::Register() {
    if (m_registered || m_manager == nullptr)
        return;
    m_manager->AddEntry(this);
    m_registered = 1;
}

void PeriodicUpdateEntry::Unregister() {
    if (!m_registered)
        return;
    if (m_manager)
        m_manager->RemoveEntry(this);
    m_manager = nullptr;
    m_registered = 0;
}

void PeriodicUpdateEntry::SetDueTime(int64_t ticks) {
    m_dueTime = ticks;
    if (m_manager)
        m_manager->MarkUnsorted();
}

void PeriodicUpdateEntry::SetDueNow() { SetDueTime(Now()); }

void PeriodicUpdateEntry::SetDueIn(float seconds, bool fromPrevious) {
    const int64_t delta = int64_t(double(seconds) * double(System::Clock::kTicksPerSecond));
    const int64_t now = Now();
    int64_t due = now + delta;
    if (fromPrevious && m_dueTime + delta >= now)
        due = m_dueTime + delta;
    SetDueTime(due);
}

// --- PeriodicUpdateManager -----------------------------------------------------------

PeriodicUpdateManager::PeriodicUpdateManager()
    : m_setupTask("Engine::PeriodicUpdateManager::PeriodicUpdateSetup", 0, 1),
      m_updateTask(&UpdateItem, "Engine::PeriodicUpdateManager::PeriodicUpdate", 1, 255) {
    m_entries.SetKeepOrder(true);
    m_setupTask.SetName("PeriodicUpdateSetup");
    m_setupTask.SetCallback(System::Delegate::Member<PeriodicUpdateManager, &PeriodicUpdateManager::Setup>(this));
    m_updateTask.SetName("PeriodicUpdate");
    m_setupTask.AddSuccessor(&m_updateTask);
}

PeriodicUpdateManager::~PeriodicUpdateManager() {
    for (PeriodicUpdateEntry* entry : m_entries) {
        entry->m_manager = nullptr;
        entry->m_registered = 0;
    }
}

int64_t PeriodicUpdateManager::GetNow() const { return m_timeSource ? m_timeSource(m_timeUser) : GlobalNow(); }

void PeriodicUpdateManager::AddEntry(PeriodicUpdateEntry* entry) {
    m_entries.PushBack(entry);
    MarkUnsorted();
}

bool PeriodicUpdateManager::RemoveEntry(PeriodicUpdateEntry* entry) { return m_entries.RemoveValue(entry); }

void PeriodicUpdateManager::MarkUnsorted() {
    m_unsorted = 1;
    m_entries.SetKeepOrder(false);
}

System::Task* PeriodicUpdateManager::ChainAfter(System::Task* task) {
    task->AddSuccessor(&m_setupTask);
    return &m_updateTask;
}

void PeriodicUpdateManager::Setup() {
    PeriodicUpdateEntry** begin = m_entries.GetData();
    PeriodicUpdateEntry** end = begin + m_entries.GetSize();
    if (m_unsorted) {
        std::sort(begin, end,
                  [](const PeriodicUpdateEntry* a, const PeriodicUpdateEntry* b) { return a->m_dueTime < b->m_dueTime; });
        m_entries.SetKeepOrder(true);
        m_unsorted = 0;
    }
    const int64_t now = GetNow();
    PeriodicUpdateEntry** firstNotDue = std::lower_bound(
        begin, end, now, [](const PeriodicUpdateEntry* e, int64_t t) { return e->m_dueTime < t; });
    const int32_t due = int32_t(firstNotDue - begin);
    if (due > 0) {
        m_updateTask.Reserve(due, false);
        m_updateTask.Push(reinterpret_cast<void* const*>(begin), due);
    }
}

} // namespace Engine
