#pragma once
// A world's registry of small records by 16-bit id (data layers, grid partitions and
// entities keep their four-vector records here). Ids come from one process-wide
// counter that wraps; 0xffff is the map's reserved key and never an id, and an id
// still in use is never handed out again. Callers serialise the use of one registry.

#include "system/math/vector4.h"

#include <cstdint>

class WorldRecordRegistry {
public:
    static constexpr uint32_t kNoId = 0xffffffffu;
    // The hash map's reserved key.
    static constexpr uint16_t kReservedKey = 0xffff;

    // A record of four 16-byte vectors.
    struct alignas(16) VectorRecord {
        zefVector4 v[4];
    };

    WorldRecordRegistry();
    ~WorldRecordRegistry();
    WorldRecordRegistry(const WorldRecordRegistry&) = delete;
    WorldRecordRegistry& operator=(const WorldRecordRegistry&) = delete;

    // Takes ownership of a record allocated through the memory interface. Answers the
    // id, or kNoId (record not taken) when all 65535 ids are in use.
    uint32_t Register(void* record);
    // A new record holding the two vectors in its first two places (or, with last, its
    // last two); the others zero. kNoId when it could not be made or registered.
    uint32_t RegisterVectors(const zefVector4& first, const zefVector4& second, bool last);
    void* Find(uint32_t id) const;
    // Frees the record and forgets the id; false when the id is not registered.
    bool Unregister(uint32_t id);
    uint32_t GetCount() const;

    // The next id the shared counter hands out is value + 1 (tests and tools).
    static void SetCounter(uint16_t value);

private:
    struct Map;
    Map* m_map;
};
