#pragma once
// A player's resources that are still loading: walked again on every tick until
// they finish, and the groups that someone waits on together.

#include "vesk/system/orderedmap.h"

#include <cstdint>

namespace Vesk {

class Resource;
class ResourceGroup;

class PendingResources {
public:
    explicit PendingResources(void* owner) : m_pending(owner), m_groups(owner), m_context(owner) {}
    ~PendingResources() { Clear(); }
    PendingResources(const PendingResources&) = delete;
    PendingResources& operator=(const PendingResources&) = delete;

    // Walks resource once; while it loads it stays, in the group groupId or (0)
    // in the plain pending map. False without memory.
    bool Track(Resource* resource, uint32_t groupId);
    void Tick();
    bool HasGroup(uint32_t groupId) const { return m_groups.Find(groupId) != nullptr; }
    ResourceGroup* Group(uint32_t groupId) const;
    uint32_t PendingCount() const { return static_cast<uint32_t>(m_pending.Size()); }
    void Clear();

private:
    OrderedMap<uint64_t, Resource*> m_pending;
    OrderedMap<uint32_t, ResourceGroup*> m_groups;
    void* m_context;
    uint64_t m_next = 0;
};

} // namespace Vesk
