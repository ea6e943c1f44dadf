#pragma once
// A memory-interface layer for string tests: counts raw allocations and frees
// while installed, and refuses allocations on request.

#include "kestle/memory/memalloc.h"

#include <atomic>

namespace KestleTest {

class AllocationProbe : public Kestle::MemoryInterface {
public:
    AllocationProbe() { InsertAbove(Kestle::GetMemoryHook()->Active()); }
    ~AllocationProbe() override { Remove(); }

    void* Allocate(uint32_t kind, size_t size, Kestle::Allocator* a, void* r, const char* tag, const char* type,
                   uint32_t line, const char* file) override {
        if (refuse.load())
            return nullptr;
        ++allocations;
        return MemoryInterface::Allocate(kind, size, a, r, tag, type, line, file);
    }
    void* AllocateAligned(uint32_t kind, size_t size, size_t alignment, Kestle::Allocator* a, void* r,
                          const char* tag, const char* type, uint32_t line, const char* file) override {
        if (refuse.load())
            return nullptr;
        ++allocations;
        return MemoryInterface::AllocateAligned(kind, size, alignment, a, r, tag, type, line, file);
    }
    void Free(uint32_t kind, void* p, Kestle::Allocator* a, uint32_t line, const char* file) override {
        ++frees;
        MemoryInterface::Free(kind, p, a, line, file);
    }

    std::atomic<int> allocations{0};
    std::atomic<int> frees{0};
    std::atomic<bool> refuse{false};
};

} // namespace KestleTest
