#include "platform/physkit/threadmemory.h"

#include <cstdlib>

namespace PhysKit {

namespace {
thread_local ThreadMemory* t_memory = nullptr;
}

bool ThreadMemory::InitThread() {
    if (t_memory != nullptr)
        return false;
    t_memory = new ThreadMemory();
    return true;
}

void ThreadMemory::QuitThread() {
    delete t_memory;
    t_memory = nullptr;
}

ThreadMemory* ThreadMemory::Current() { return t_memory; }

void* ThreadMemory::Allocate(size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr) {
        m_bytesInUse += size;
        ++m_blocksInUse;
    }
    return block;
}

void ThreadMemory::Free(void* block, size_t size) {
    if (block == nullptr)
        return;
    std::free(block);
    m_bytesInUse -= size;
    --m_blocksInUse;
}

void* KitAllocate(size_t size) {
    if (ThreadMemory* memory = ThreadMemory::Current())
        return memory->Allocate(size);
    return std::malloc(size == 0 ? 1 : size);
}

void KitFree(void* block, size_t size) {
    if (ThreadMemory* memory = ThreadMemory::Current())
        memory->Free(block, size);
    else
        std::free(block);
}

} // namespace PhysKit
