#pragma once
// The white-room manager as the engine context reads it: the index of the active entry
// (-1 = none) and, per entry, its world and pending transition word (-1 = none).

#include "kestle/containers/smallarray.h"

#include <atomic>
#include <cstdint>

class World;

class WhiteRoomManager {
public:
    struct Entry {
        World* world = nullptr;
        int32_t pendingTransition = -1;
    };

    WhiteRoomManager() = default;
    WhiteRoomManager(const WhiteRoomManager&) = delete;
    WhiteRoomManager& operator=(const WhiteRoomManager&) = delete;

    static WhiteRoomManager* GetInstance() { return s_instance.load(std::memory_order_acquire); }
    static WhiteRoomManager* SetInstance(WhiteRoomManager* m) { return s_instance.exchange(m); }

    int32_t GetActiveIndex() const { return m_activeIndex; }
    void SetActiveIndex(int32_t index) { m_activeIndex = index; }
    bool IsActive() const { return m_activeIndex != -1; }
    // Null for no active entry or an index outside the entries.
    const Entry* GetActiveEntry() const {
        if (m_activeIndex < 0 || uint32_t(m_activeIndex) >= m_entries.GetSize())
            return nullptr;
        return &m_entries[uint32_t(m_activeIndex)];
    }
    SmallArray<Entry>& GetEntries() { return m_entries; }

private:
    int32_t m_activeIndex = -1;
    SmallArray<Entry> m_entries;
    static inline std::atomic<WhiteRoomManager*> s_instance{nullptr};
};
