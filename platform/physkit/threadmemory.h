#pragma once
// Per-thread kit memory: shapes and collector storage that the kit creates come from
// the calling thread's memory. Each thread that uses the kit installs one with
// InitThread and removes it with QuitThread; blocks are malloc-backed and counted, so
// a thread can check that everything it took was given back.

#include <cstddef>
#include <cstdint>

namespace PhysKit {

class ThreadMemory {
public:
    // Installs a memory for the calling thread; false when it already has one.
    static bool InitThread();
    // Removes the calling thread's memory; blocks still out stay valid (malloc-backed).
    static void QuitThread();
    // The calling thread's memory, null when none is installed.
    static ThreadMemory* Current();

    void* Allocate(size_t size);
    void Free(void* block, size_t size);
    size_t GetBytesInUse() const { return m_bytesInUse; }
    uint32_t GetBlocksInUse() const { return m_blocksInUse; }

private:
    size_t m_bytesInUse = 0;
    uint32_t m_blocksInUse = 0;
};

// From the calling thread's memory when it has one, else straight from malloc; null on
// failure. Free with the same size.
void* KitAllocate(size_t size);
void KitFree(void* block, size_t size);

} // namespace PhysKit
