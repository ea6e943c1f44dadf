#pragma once
// One layer of the memory interface chain. Every allocation and free of the
// program passes the active (topmost) layer of the memory hook. This base class
// passes every request to the layer below unchanged, so a tracking layer
// overrides only what it needs; the bottom layer is the framework's counting
// forwarder (CountingInterface), which calls the allocator.

#include <cstddef>
#include <cstdint>

namespace Kestle {

class Allocator;
class MemoryHook;

// First argument of Allocate, AllocateAligned and Free: lets a tracking layer tell
// objects, arrays and raw blocks apart. The default chain ignores it.
enum AllocationKind : uint32_t {
    kKindRaw = 1,
    kKindObject = 2,
    kKindArray = 3,  // first word holds the element count; elements after 4 (or 8) bytes
    kKindRawFree = 4,
    kKindObjectDelete = 5,
    kKindArrayDelete = 6,  // the pointer is the block start, before the count header
};

class MemoryInterface {
public:
    MemoryInterface() = default;
    MemoryInterface(const MemoryInterface&) = delete;
    MemoryInterface& operator=(const MemoryInterface&) = delete;
    virtual ~MemoryInterface() = default;

    virtual void* Allocate(uint32_t kind, size_t size, Allocator* allocator, void* reserved, const char* tag,
                           const char* type, uint32_t line, const char* file);
    virtual void* AllocateAligned(uint32_t kind, size_t size, size_t alignment, Allocator* allocator, void* reserved,
                                  const char* tag, const char* type, uint32_t line, const char* file);
    virtual void* Reallocate(void* pointer, size_t size, Allocator* allocator, uint32_t line, const char* file);
    virtual void* ReallocateAligned(void* pointer, size_t size, size_t alignment, Allocator* allocator,
                                    uint32_t line, const char* file);
    virtual void Free(uint32_t kind, void* pointer, Allocator* allocator, uint32_t line, const char* file);
    virtual uint32_t QueryAllocator(Allocator* allocator, uintptr_t a, uintptr_t b);
    virtual uint32_t ReleaseUnused(uintptr_t value, Allocator* allocator, uintptr_t a, uintptr_t b);
    virtual size_t GetBlockInfo(const void* pointer, Allocator* allocator, size_t* header, size_t* trailer);
    // Bytes the whole chain adds to each block.
    virtual size_t GetOverhead(size_t alignment);
    // Bytes this layer alone adds to each block.
    virtual size_t GetLayerOverhead(size_t alignment) {
        (void)alignment;
        return 0;
    }
    virtual void PushScope(const char* name);
    virtual void PopScope();
    virtual void Marker(const char* name);
    virtual void OnAllocatorDestroyed(Allocator* allocator);
    virtual uint32_t Reserved1(uintptr_t) { return 0; }
    virtual uint32_t Reserved2(uintptr_t) { return 0; }

    // Splices this layer above the given one (or makes it the owner's active layer
    // when none is given). The layer takes the given layer's hook as owner when it
    // has none.
    void InsertAbove(MemoryInterface* below);
    void Remove();

    MemoryInterface* Above() const { return m_above; }
    MemoryInterface* Below() const { return m_below; }
    MemoryHook* Owner() const { return m_owner; }
    void SetOwner(MemoryHook* owner) { m_owner = owner; }

private:
    MemoryInterface* m_above = nullptr;
    MemoryInterface* m_below = nullptr;
    MemoryHook* m_owner = nullptr;
};

// The framework's bottom layer: forwards to the allocator and keeps its live count.
class CountingInterface : public MemoryInterface {
public:
    void* Allocate(uint32_t kind, size_t size, Allocator* allocator, void* reserved, const char* tag,
                   const char* type, uint32_t line, const char* file) override;
    void* AllocateAligned(uint32_t kind, size_t size, size_t alignment, Allocator* allocator, void* reserved,
                          const char* tag, const char* type, uint32_t line, const char* file) override;
    void* Reallocate(void* pointer, size_t size, Allocator* allocator, uint32_t line, const char* file) override;
    void* ReallocateAligned(void* pointer, size_t size, size_t alignment, Allocator* allocator, uint32_t line,
                            const char* file) override;
    void Free(uint32_t kind, void* pointer, Allocator* allocator, uint32_t line, const char* file) override;
    uint32_t QueryAllocator(Allocator* allocator, uintptr_t a, uintptr_t b) override;
    uint32_t ReleaseUnused(uintptr_t value, Allocator* allocator, uintptr_t a, uintptr_t b) override;
    size_t GetBlockInfo(const void* pointer, Allocator* allocator, size_t* header, size_t* trailer) override;
    size_t GetOverhead(size_t) override { return 0; }
    void PushScope(const char*) override {}
    void PopScope() override {}
    void Marker(const char*) override {}
    void OnAllocatorDestroyed(Allocator* allocator) override;
};

} // namespace Kestle
