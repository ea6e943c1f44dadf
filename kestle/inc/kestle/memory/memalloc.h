#pragma once
// The allocation entry points. To allocate, choose an allocator with
// SelectAllocator (small blocks go to the pools, page-shaped blocks to the page
// allocator), then ask the active memory interface. To free, the address map
// names the owner of the address. The engine allocator table below is written
// once at start-up and read without a lock afterwards.

#include "kestle/memory/allocator.h"
#include "kestle/memory/memdefaultallocator.h"
#include "kestle/memory/memhook.h"
#include "kestle/memory/mempagemarker.h"

#include <cstddef>
#include <cstdint>

namespace System::Memory {

constexpr uint32_t kSmallPoolCount = 16;
constexpr size_t kSmallPoolLimit = 64;
// Alignment argument meaning "the default alignment of the size".
constexpr size_t kDefaultAlignment = ~size_t(0);

// The engine allocators; null until the engine allocator set-up fills them.
extern Kestle::Allocator* DefaultHeap;
extern Kestle::Allocator* SmallPools[kSmallPoolCount];  // entry i serves 4 x (i + 1) bytes
extern Kestle::Allocator* LoadHeap;
extern Kestle::Allocator* ReserveHeap;     // pool-less
extern Kestle::Allocator* DirectHeap;      // pool-less
extern Kestle::Allocator* LargeBlockHeap;  // page-allocator threshold 1/64
extern Kestle::Allocator* ObjectHeap;
extern Kestle::Allocator* PageAllocator;

inline size_t DefaultAlignment(size_t size) {
    if (size % 8)
        return 4;
    if (size % 16)
        return 8;
    return 16;
}

// The small-block pool for the request, or null. Alignments above 16 never pick
// a pool: no pool could honour them and a heap can.
inline Kestle::Allocator* PickPool(size_t size, size_t alignment) {
    if (alignment == kDefaultAlignment)
        alignment = DefaultAlignment(size);
    if (size > kSmallPoolLimit || alignment > 16)
        return nullptr;
    const size_t a = alignment < 4 ? 4 : alignment;
    const size_t r = ((size > alignment ? size : alignment) + a - 1) & ~(a - 1);
    if (r > kSmallPoolLimit)
        return nullptr;
    return SmallPools[(r == 0 ? 4 : r) / 4 - 1];
}

// Idempotent: selecting again with the result as the preferred allocator gives
// the same result.
inline Kestle::Allocator* SelectAllocator(size_t size, size_t alignment, Kestle::Allocator* preferred) {
    const bool poolLess = preferred && (preferred == ReserveHeap || preferred == DirectHeap);
    if (!poolLess) {
        if (Kestle::Allocator* pool = PickPool(size, alignment))
            return pool;
    }
    const size_t waste = (0 - size) & 4095;
    const size_t limit = (preferred && preferred == LargeBlockHeap) ? size / 64 : size / 16;
    if (waste < limit && PageAllocator)
        return PageAllocator;
    return preferred;
}

// The usual choice: the caller's preferred allocator, else the engine default heap.
inline Kestle::Allocator* SelectFor(size_t size, size_t alignment, Kestle::Allocator* preferred = nullptr) {
    return SelectAllocator(size, alignment, preferred ? preferred : DefaultHeap);
}

// A raw block (kind 1) through the active interface; null on failure.
inline void* AllocateBlock(size_t size, Kestle::Allocator* preferred = nullptr) {
    return Kestle::GetMemoryInterface()->Allocate(Kestle::kKindRaw, size, SelectFor(size, kDefaultAlignment, preferred),
                                                  nullptr, nullptr, nullptr, 0, nullptr);
}
inline void* AllocateBlockAligned(size_t size, size_t alignment, Kestle::Allocator* preferred = nullptr) {
    if (alignment == kDefaultAlignment)
        alignment = DefaultAlignment(size);
    return Kestle::GetMemoryInterface()->AllocateAligned(Kestle::kKindRaw, size, alignment,
                                                         SelectFor(size, alignment, preferred), nullptr, nullptr,
                                                         nullptr, 0, nullptr);
}

// Frees through the owner that the address map finds; a null pointer does nothing.
inline void FreeBlock(void* pointer, uint32_t kind = Kestle::kKindRawFree) {
    if (pointer)
        Kestle::GetMemoryInterface()->Free(kind, pointer, Kestle::FindAllocator(pointer), 0, nullptr);
}

template <typename T>
inline void FreeAndNull(T*& pointer) {
    FreeBlock(const_cast<void*>(static_cast<const void*>(pointer)));
    pointer = nullptr;
}

// count x elementSize bytes (kind 1); null for zero bytes or on overflow.
void* AllocateArray(size_t count, size_t elementSize, Kestle::Allocator* preferred);

// Storage release of a destroyed object (kind 5) to a named owner, or to the
// owner the address map finds. Both ignore null.
void FreeObjectStorage(void* pointer, Kestle::Allocator* owner, uint32_t line = 0, const char* file = nullptr);
void FreeObjectStorageAuto(void* pointer, uint32_t line = 0, const char* file = nullptr);

// The owner of the block (null for null or an unowned block); payload receives the
// bytes a caller may copy out of it.
Kestle::Allocator* GetBlockInfo(const void* pointer, size_t* payload, size_t* header, size_t* trailer);

// Resizes into the target allocator. Between allocators the new block receives
// min(size, old payload) bytes and the old block is freed to its owner. A failed
// move returns null and keeps the old block.
void* Reallocate(Kestle::Allocator* target, void* pointer, size_t size, const char* file = nullptr,
                 uint32_t line = 0);
void* ReallocateAligned(Kestle::Allocator* target, void* pointer, size_t size, size_t alignment,
                        const char* file = nullptr, uint32_t line = 0);
void* ReallocateDefault(void* pointer, size_t size, const char* file = nullptr, uint32_t line = 0);
void* ReallocateAlignedDefault(void* pointer, size_t size, size_t alignment, uint32_t line = 0,
                               const char* file = nullptr);

} // namespace System::Memory
