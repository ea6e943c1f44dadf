#pragma once
// Statechart event ids. Statechart descriptions register their events by name
// hash and get their ids from StatechartDesc::AllocateID; engine code reads the
// ids of the events it sends from the globals below at each send (0 until
// registered: no event).

#include "kestle/containers/smallarray.h"
#include "system/math/crc32.h"

#include <cstdint>

namespace StatechartEvents {

// Name hashes under which the engine statechart description registers its events.
constexpr uint32_t kGroupUpdate1Hash = 0x0F346864u;
constexpr uint32_t kGroupUpdate2Hash = 0x13F64EB8u;
constexpr uint32_t kEntityAIQueryHash = 0x7258E8A5u;
constexpr uint32_t kRequestGrantedHash = Crc32::HashStringConst("RequestGranted");
constexpr uint32_t kRequestEndedHash = Crc32::HashStringConst("RequestEnded");

extern uint16_t g_groupUpdate1;
extern uint16_t g_groupUpdate2;
extern uint16_t g_entityAIQuery;
extern uint16_t g_requestGranted;
extern uint16_t g_requestEnded;

// Event lookup by name hash: a hash keeps the id it got first; new ids come
// from the process-wide key counter.
class EventTable {
public:
    // 0 when the table cannot grow.
    uint16_t Register(uint32_t nameHash);
    // 0 when the hash was never registered.
    uint16_t Find(uint32_t nameHash) const;
    // Records an id allocated elsewhere (an interface's) under the hash; a hash
    // already listed keeps its id. False when the table cannot grow.
    bool Adopt(uint32_t nameHash, uint16_t id);
    uint32_t GetCount() const { return m_events.GetSize(); }

private:
    struct Entry {
        uint32_t nameHash;
        uint16_t id;
    };
    SmallArray<Entry> m_events;
};

// The engine statechart description: registers its events and sets the
// globals. The update pair and the group query are the ids of the interfaces
// IAIUpdatable and ICSrvGroupMember (registered here when they are not yet),
// so that their typed sends and these globals name the same events.
void RegisterEngineEvents(EventTable* table);
// Sets every global back to 0 and forgets the interface registrations
// (shutdown of the runtime, whose id counter may start again).
void ClearEngineEvents();

} // namespace StatechartEvents
