#include "engine/fastload/loadblockallocator.h"

#include "engine/fastload/blockallocator.h"
#include "engine/object/classdescriptor.h"
#include "engine/object/managedobject.h"
#include "engine/object/objectmanager.h"
#include "engine/object/classmanager.h"
#include "engine/fastload/preloadblock.h"
#include "kestle/memory/memalloc.h"

#include <cstring>

namespace Engine {

namespace {
int32_t ClassIndex(uint32_t alignmentClass) {
    switch (alignmentClass & 0xFF) {
    case 16:
        return 0;
    case 8:
        return 1;
    case 4:
        return 2;
    case 2:
        return 3;
    case 1:
        return 4;
    default:
        return -1;
    }
}

void FreeWholeBlock(void* block) {
    if (!block)
        return;
    if (BlockAllocator* allocator = BlockAllocator::Get())
        allocator->BlockFree(block);
    else if (!PreloadBlock::Contains(block))
        System::Memory::FreeBlock(block);
}
} // namespace

bool LoadBlockAllocator::Init(uint32_t s1, uint32_t s2, uint32_t s4, uint32_t s8, uint32_t s16) {
    Release();
    const uint64_t total = uint64_t(s1) + s2 + s4 + s8 + s16;
    if (total == 0 || total > 0xFFFFFFFFu)
        return false;
    const uintptr_t mask = s16 ? 15 : s8 ? 7 : s4 ? 3 : s2 ? 1 : 0;
    uint8_t* start = nullptr;
    if (PreloadBlock::IsActive())
        start = static_cast<uint8_t*>(PreloadBlock::Carve(size_t(total), mask));
    if (!start) {
        // The 16-byte region must start 16-aligned wherever the block comes from.
        const size_t alignment = mask + 1 < 16 ? 16 : mask + 1;
        if (BlockAllocator* allocator = BlockAllocator::Get())
            start = static_cast<uint8_t*>(allocator->AllocateBlock(size_t(total), alignment));
        else
            start = static_cast<uint8_t*>(System::Memory::AllocateBlockAligned(size_t(total), alignment));
    }
    if (!start)
        return false;
    auto* record = static_cast<Record*>(System::Memory::AllocateBlock(sizeof(Record), System::Memory::LoadHeap));
    if (!record) {
        FreeWholeBlock(start);
        return false;
    }
    std::memset(record, 0, sizeof(Record));
    record->base = start;
    const uint32_t sizes[kClasses] = {s16, s8, s4, s2, s1};
    uint8_t* at = start;
    for (uint32_t i = 0; i < kClasses; ++i) {
        record->regions[i].cursor = at;
        at += sizes[i];
        record->regions[i].end = at;
    }
    m_record = record;
    m_base = start;
    return true;
}

void* LoadBlockAllocator::AllocateClass(uint32_t alignmentClass, uint32_t bytes) {
    const int32_t index = ClassIndex(alignmentClass);
    if (!m_record || bytes == 0 || index < 0)
        return nullptr;
    Record::Region& region = m_record->regions[index];
    if (bytes > uintptr_t(region.end - region.cursor))
        return nullptr;
    void* result = region.cursor;
    region.cursor += bytes;
    return result;
}

void LoadBlockAllocator::Finish() {
    if (!m_record)
        return;
    m_base = m_record->base;
    System::Memory::FreeBlock(m_record);
    m_record = nullptr;
}

bool LoadBlockAllocator::Release() {
    if (!m_record && !m_base)
        return false;
    void* base = GetBase();
    if (m_record)
        System::Memory::FreeBlock(m_record);
    m_record = nullptr;
    m_base = nullptr;
    FreeWholeBlock(base);
    return true;
}

void* LoadBlockAllocator::GetBase() const { return m_record ? m_record->base : m_base; }

ManagedObject* LoadBlockAllocator::FindOrCreate(const ClassDescriptor* descriptor, ObjectID id) {
    if (id != 0)
        if (ManagedObject* known = ObjectManager::Get()->FindObject(id))
            return known;
    if (!descriptor || !descriptor->create)
        return nullptr;
    uint32_t alignment = descriptor->alignment & ClassDescriptor::kAlignmentMask;
    if (alignment > 16)
        alignment = 16;
    uint32_t cls = 1;
    while (cls < alignment)
        cls <<= 1;
    void* memory = AllocateClass(cls, descriptor->objectSize);
    return static_cast<ManagedObject*>(descriptor->create(id, memory));
}

ManagedObject* LoadBlockAllocator::FindOrCreate(ClassID classID, ObjectID id) {
    const ClassDescriptor* descriptor = ClassManager::FindClass(classID);
    if (!descriptor)
        return id ? ObjectManager::Get()->FindObject(id) : nullptr;
    return FindOrCreate(descriptor, id);
}

} // namespace Engine
