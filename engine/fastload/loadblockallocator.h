#pragma once
// A load block: one allocation split into five regions, for alignments 16, 8,
// 4, 2 and 1 bytes in that order, carved with bump pointers by the class
// loaders of one stream. Pieces are never freed; the block goes back whole.

#include "engine/object/propertytype.h"
#include "kestle/file/binaryloadcontext.h"

#include <cstdint>

class ClassDescriptor;
class ManagedObject;

namespace Engine {

class LoadBlockAllocator : public ::LoadBlockAllocator {
public:
    static constexpr uint32_t kClasses = 5;
    static constexpr uint32_t kAlignments[kClasses] = {16, 8, 4, 2, 1};

    struct Record {
        uint8_t* base;
        struct Region {
            uint8_t* cursor;
            uint8_t* end;
        } regions[kClasses];
    };

    LoadBlockAllocator() = default;
    ~LoadBlockAllocator() override { Release(); }
    LoadBlockAllocator(const LoadBlockAllocator&) = delete;
    LoadBlockAllocator& operator=(const LoadBlockAllocator&) = delete;

    // Byte counts per alignment 1, 2, 4, 8 and 16. False when no memory could
    // be had (the allocator is then empty).
    bool Init(uint32_t s1, uint32_t s2, uint32_t s4, uint32_t s8, uint32_t s16);
    // Alignment class in the low 8 bits (1, 2, 4, 8, 16); null for 0 bytes, an
    // unknown class or an exhausted region.
    void* AllocateClass(uint32_t alignmentClass, uint32_t bytes);
    // Keeps the base, frees the record.
    void Finish();
    // Returns the block; true when something was held.
    bool Release();

    // The known object for the id, else a new one in the block (heap when the
    // block has no room); null without a descriptor or class.
    ManagedObject* FindOrCreate(const ClassDescriptor* descriptor, ObjectID id);
    ManagedObject* FindOrCreate(ClassID classID, ObjectID id);

    const Record* GetRecord() const { return m_record; }
    void* GetBase() const;
    bool IsFinished() const { return !m_record && m_base; }

    // The stream's view: a block allocator already set up by Init.
    bool SetUp(void*) override { return m_record != nullptr; }
    bool Uses(const void* memory) const override { return memory == GetBase(); }
    void* Allocate(uint32_t size, uint32_t alignment) override { return AllocateClass(alignment, size); }

private:
    Record* m_record = nullptr;
    void* m_base = nullptr;
};

} // namespace Engine
