#pragma once
// The process's own memory map as the kernel reports it: the mapping that holds an
// address, with its bounds and access rights. Covers every mapping of the process,
// not only the reservations this layer made.

#include <cstddef>
#include <cstdint>

namespace Platform::Vm {

struct MappedRegion {
    uintptr_t start;
    uintptr_t end;      // one past the last byte
    bool readable;
    bool writable;
    bool executable;
};

// Fills out with the mapping that holds address; false when no mapping does.
// Neighbouring mappings are not merged: each line of the map is one region.
bool QueryMappedRegion(const void* address, MappedRegion* out);

} // namespace Platform::Vm
