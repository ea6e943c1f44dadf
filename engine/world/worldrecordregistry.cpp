#include "engine/world/worldrecordregistry.h"

#include "engine/object/enginethreadcontext.h"
#include "engine/object/sparsehashallocator.h"
#include "kestle/memory/memalloc.h"

#include <sparsehash/sparse_hash_map>

#include <atomic>
#include <functional>
#include <new>

namespace {

std::atomic<uint16_t> g_worldRecordCounter{0};

// The map's blocks come from the default heap around every insertion.
class RecordRegistryHeap {
public:
    RecordRegistryHeap() : m_previous(Engine::ThreadContext::SetContainerHeap(System::Memory::DefaultHeap)) {}
    ~RecordRegistryHeap() { Engine::ThreadContext::SetContainerHeap(m_previous); }
    RecordRegistryHeap(const RecordRegistryHeap&) = delete;
    RecordRegistryHeap& operator=(const RecordRegistryHeap&) = delete;

private:
    Kestle::Allocator* m_previous;
};

} // namespace

struct WorldRecordRegistry::Map {
    google::sparse_hash_map<uint16_t, void*, std::hash<uint16_t>, std::equal_to<uint16_t>,
                            SparseHash::StlAllocator<std::pair<const uint16_t, void*>>>
        records;
};

WorldRecordRegistry::WorldRecordRegistry() : m_map(new Map) { m_map->records.set_deleted_key(kReservedKey); }

WorldRecordRegistry::~WorldRecordRegistry() {
    for (auto& entry : m_map->records)
        System::Memory::FreeBlock(entry.second);
    delete m_map;
}

uint32_t WorldRecordRegistry::Register(void* record) {
    if (record == nullptr)
        return kNoId;
    // Bounded: one full turn of the counter finds every free id.
    for (uint32_t tries = 0; tries <= 0xffffu; ++tries) {
        const uint16_t id = uint16_t(g_worldRecordCounter.fetch_add(1, std::memory_order_relaxed) + 1);
        if (id == kReservedKey || m_map->records.count(id) != 0)
            continue;
        RecordRegistryHeap heap;
        m_map->records[id] = record;
        return id;
    }
    return kNoId;
}

uint32_t WorldRecordRegistry::RegisterVectors(const zefVector4& first, const zefVector4& second, bool last) {
    void* block = System::Memory::AllocateBlockAligned(sizeof(VectorRecord), alignof(VectorRecord));
    if (block == nullptr)
        return kNoId;
    VectorRecord* record = new (block) VectorRecord;
    for (zefVector4& v : record->v)
        v = zefVector4::Zero();
    record->v[last ? 2 : 0] = first;
    record->v[last ? 3 : 1] = second;
    const uint32_t id = Register(record);
    if (id == kNoId)
        System::Memory::FreeBlock(block);
    return id;
}

void* WorldRecordRegistry::Find(uint32_t id) const {
    if (id > 0xffffu || id == kReservedKey)
        return nullptr;
    auto found = m_map->records.find(uint16_t(id));
    return found == m_map->records.end() ? nullptr : found->second;
}

bool WorldRecordRegistry::Unregister(uint32_t id) {
    if (id > 0xffffu || id == kReservedKey)
        return false;
    auto found = m_map->records.find(uint16_t(id));
    if (found == m_map->records.end())
        return false;
    System::Memory::FreeBlock(found->second);
    m_map->records.erase(found);
    return true;
}

uint32_t WorldRecordRegistry::GetCount() const { return uint32_t(m_map->records.size()); }

void WorldRecordRegistry::SetCounter(uint16_t value) { g_worldRecordCounter.store(value, std::memory_order_relaxed); }
