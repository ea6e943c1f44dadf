#include "engine/object/sparsehashallocator.h"

#include "engine/object/enginethreadcontext.h"
#include "kestle/memory/memalloc.h"
#include "kestle/memory/memoryinterface.h"

namespace SparseHash {

namespace {
constexpr const char* kSourceTag = "system\\containers\\sparsehash";
constexpr uint32_t kSourceLine = 55;
constexpr size_t kAlignment = 4;
} // namespace

void* Allocate(size_t size) {
    if (size == 0)
        return nullptr;
    Kestle::Allocator* heap = Engine::ThreadContext::GetContainerHeap();
    Kestle::Allocator* a = System::Memory::SelectFor(size, kAlignment, heap);
    return Kestle::GetMemoryInterface()->Allocate(Kestle::kKindRaw, size, a, nullptr, nullptr, nullptr, 0, nullptr);
}

void* Realloc(void* block, size_t size) {
    if (!block)
        return Allocate(size);
    Kestle::Allocator* heap = Engine::ThreadContext::GetContainerHeap();
    return System::Memory::Reallocate(System::Memory::SelectFor(size, kAlignment, heap), block, size, kSourceTag,
                                      kSourceLine);
}

void Free(void* block) { System::Memory::FreeBlock(block); }

} // namespace SparseHash
