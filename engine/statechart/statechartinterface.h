#pragma once
// What the engine's statechart interfaces share. An interface is a statechart
// description without states that names a list of 16-bit ids: general events
// posted to the statechart that answers it, and interface events sent to it
// synchronously through one typed send each. The interfaces themselves (their
// id cells, registrations and typed sends) are generated from one table.

#include "engine/statechart/statechartdesc.h"

#include <cstdint>
#include <new>

namespace Engine::StatechartInterfaces {

// One id of an interface, in allocation order.
struct IdEntry {
    uint32_t nameConstant;   // CRC-32 of the interface name followed by the id's name
    const char* name;        // empty when the id has no name of its own
    bool isInterfaceEvent;   // false: a general event
    uint8_t argumentCount;   // of the typed send, after the target slot
    uint32_t* cell;          // the id, 0 until registered
};

struct InterfaceEntry {
    const char* name;
    uint32_t nameHash;
    void (*Register)();
    StatechartDesc** desc;   // null until registered
    const IdEntry* ids;
    uint32_t idCount;
    const IdEntry* copies;   // cells holding copies of another interface's interface-event ids
    uint32_t copyCount;
    const char* copiedFrom;  // empty without copies
};

// An interface's description lives in static storage and is built in place at
// registration: no states, the name hash as its id, a state count of 1 and a
// two-entry traversal of static zeros that it does not own.
class DescriptionStorage {
public:
    StatechartDesc* Construct(uint32_t nameHash) {
        auto* desc = new (m_storage) StatechartDesc();
        desc->StateTraversal.SetExternal(m_traversal, 2);
        desc->Id = nameHash;
        desc->StateCount = 1;
        return desc;
    }
    // Unregisters and destroys a built description, then clears the pointer.
    void Destroy(StatechartDesc** desc);

private:
    alignas(StatechartDesc) unsigned char m_storage[sizeof(StatechartDesc)];
    uint8_t m_traversal[2] = {0, 0};
};

// The eighteen engine interfaces in the engine statechart list's order.
const InterfaceEntry* GetInterfaces();
uint32_t GetInterfaceCount();
// The table they were generated from.
const char* GetSourceTable();
// Forgets every registration (runtime shutdown, tests): descriptions leave the
// statechart manager and are destroyed, every id cell returns to 0.
void ResetAll();

} // namespace Engine::StatechartInterfaces
