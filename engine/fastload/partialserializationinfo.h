#pragma once
// How much memory a stream's objects will need, as typed records {type, count}
// (not bytes, so native sizes are computed where the block is made).

#include "engine/object/propertytypeinfo.h"
#include "kestle/containers/smallarray.h"

#include <cstdint>

namespace Engine {
class LoadBlockAllocator;
}

class PartialSerializationInfo {
public:
    static constexpr uint16_t kVersion = 2;

    struct Record {
        PropertyTypeInfo type;
        uint32_t count;
        uint32_t unused;
    };

    void AddRecord(PropertyTypeInfo type, uint32_t count);
    // Alignment 1, 2, 4 or 16 as zefU8, zefU16, zefU32 or zefVector4 elements;
    // other alignments record nothing.
    void AddRawBlock(uint32_t alignment, uint32_t bytes);
    // Sums the records (and the partial ones when asked) per alignment and sets
    // the allocator up; false when nothing is needed or memory ran out.
    static bool SetupLoadBlock(const PartialSerializationInfo& info, Engine::LoadBlockAllocator* allocator,
                               bool includePartial);
    // Byte counts per alignment 1, 2, 4, 8 and 16.
    static void Sum(const PartialSerializationInfo& info, bool includePartial, uint64_t sizes[5]);

    uint16_t version = kVersion;
    bool accumulateIntoPartial = false;
    SmallArray<Record> records;
    SmallArray<Record> partialRecords;
    bool partial = false;
};
