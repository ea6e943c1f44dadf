#pragma once
// The record the allocation trace recorder writes and the replay benchmark reads:
// 32 bytes, native byte order, one per call.
#include <cstddef>
#include <cstdint>

namespace AllocTrace {

enum Op : uint8_t {
    kMalloc = 1,
    kFree = 2,
    kRealloc = 3,  // address: the new block (0 when size 0 freed it), previous: the old one
    kAligned = 4,
    kCalloc = 5,
};

struct Record {
    uint8_t op;
    uint8_t reserved[3];
    uint32_t alignment;
    uint64_t size;
    uint64_t address;
    uint64_t previous;
};
static_assert(sizeof(Record) == 32, "a trace record is 32 bytes");

} // namespace AllocTrace
