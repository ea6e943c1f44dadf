#pragma once
// The middleware's allocator. Every block carries a hidden 16-byte header that records
// the release hook in force when it was made, so the application may install its own
// allocation and release functions at any time and each block still goes back to the
// function that matches the one that made it.

#include "ostrel/core/rootobject.h"

#include <cstddef>
#include <cstdint>

namespace Ostrel {

class MutexPrimitive;
class WaterMark;

using AllocationHook = void* (*)(size_t size);
using ReleaseHook = void (*)(void* block);

// Installs both hooks as one pair (either may be none: the C runtime's malloc / free).
void SetAllocationHooks(AllocationHook allocate, ReleaseHook release);
void GetAllocationHooks(AllocationHook* allocate, ReleaseHook* release);

class MemoryManager : public RootObject {
public:
    // Allocation kinds passed with every allocation and release.
    enum Kind : uint32_t { kZeroedBuffer = 1, kObject = 3, kArray = 4, kString = 9 };

    explicit MemoryManager(const char* name);
    ~MemoryManager() override;

    // Takes the manager's lock unless middleware locking is off; true when it did. The
    // accounting takes it; allocation and release need none (the hooks are read as one
    // pair and a header belongs to its block alone).
    virtual bool Lock();
    virtual void Unlock(bool locked);

    const char* GetName() const { return m_name; }
    uint32_t GetByteCount() const { return m_byteCount; }
    WaterMark* GetUsage() const { return m_usage; }

    // The default manager, made on first use; none once it has been released (the
    // operations below then work without a manager, and so without locking).
    static MemoryManager* GetDefault();
    static void ReleaseDefault();

    // None when the size (rounded and with the header) does not fit, or memory runs out.
    static void* Allocate(MemoryManager* manager, size_t size, const char* file, int line, uint32_t kind);
    static int Free(MemoryManager* manager, void* pointer, uint32_t kind);

    static void* AllocateTagged(size_t size, const char* file, int line);
    static void* AllocateArrayTagged(size_t size, const char* file, int line);
    static void* Allocate(size_t size);
    static void* AllocateArray(size_t size);
    static void Free(void* pointer);
    static void FreeArray(void* pointer);

    // Zeroed buffers whose size is kept in a 16-byte prefix (zlib's allocation functions).
    static void* AllocateZeroed(size_t size);
    static void* AllocateZeroedArray(size_t count, size_t size);
    static void FreeZeroed(void* pointer);
    static void* ReallocateZeroed(void* pointer, size_t size);

    // Straight to the hook (or malloc / free), no header.
    static void* SystemAllocate(size_t size);
    static void SystemFree(ReleaseHook function, void* block);

    static constexpr size_t kHeaderSize = 16;
    static size_t GetHeaderSize() { return kHeaderSize; }
    static void* GetBlockStart(void* pointer) { return static_cast<char*>(pointer) - kHeaderSize; }

    // Accounting kept by callers that want it; the allocation paths do not call these.
    static void AddAllocation(MemoryManager* manager, uint32_t size);
    static void RemoveAllocation(MemoryManager* manager, uint32_t size);

private:
    const char* m_name;
    MutexPrimitive* m_lock;
    WaterMark* m_usage;
    uint32_t m_byteCount;
};

} // namespace Ostrel
