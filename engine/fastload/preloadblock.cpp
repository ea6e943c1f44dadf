#include "engine/fastload/preloadblock.h"

#include "engine/fastload/blockallocator.h"
#include "kestle/memory/memalloc.h"

namespace {
// Start-up loading only: one thread fills and frees it.
struct State {
    bool active = false;
    uint8_t* start = nullptr;
    uint8_t* cursor = nullptr;
    uint8_t* end = nullptr;
};
State g_preload;
} // namespace

namespace PreloadBlock {

bool Allocate(size_t bytes) {
    BlockAllocator* allocator = BlockAllocator::Get();
    if (!allocator || g_preload.start)
        return false;
    auto* block = static_cast<uint8_t*>(allocator->AllocateBlock(bytes, 16));
    if (!block)
        return false;
    g_preload.start = g_preload.cursor = block;
    g_preload.end = block + bytes;
    return true;
}

bool Contains(const void* address) {
    const auto* p = static_cast<const uint8_t*>(address);
    return g_preload.start && p >= g_preload.start && p < g_preload.end;
}

void Free() {
    uint8_t* block = g_preload.start;
    g_preload.start = g_preload.cursor = g_preload.end = nullptr;
    if (block && BlockAllocator::Get())
        BlockAllocator::Get()->BlockFree(block);
}

bool IsActive() { return g_preload.active; }
void SetActive(bool active) { g_preload.active = active; }
BlockAllocator* GetAllocator() { return BlockAllocator::Get(); }

size_t GetSpaceLeft() { return g_preload.cursor < g_preload.end ? size_t(g_preload.end - g_preload.cursor) : 0; }

void* Carve(size_t bytes, uintptr_t alignmentMask) {
    if (!g_preload.start)
        return nullptr;
    const uintptr_t start = (uintptr_t(g_preload.cursor) + alignmentMask) & ~alignmentMask;
    if (start + bytes >= uintptr_t(g_preload.end))
        return nullptr;
    g_preload.cursor = reinterpret_cast<uint8_t*>(start + bytes);
    return reinterpret_cast<void*>(start);
}

uint8_t* GetStart() { return g_preload.start; }
uint8_t* GetCursor() { return g_preload.cursor; }
uint8_t* GetEnd() { return g_preload.end; }

} // namespace PreloadBlock
