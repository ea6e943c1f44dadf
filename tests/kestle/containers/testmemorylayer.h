#pragma once
// A memory-interface layer for container tests: counts raw allocations and frees,
// remembers the freed addresses, and can refuse the next allocations.

#include "kestle/memory/memhook.h"
#include "kestle/memory/memoryinterface.h"

#include <cstddef>
#include <vector>

class TestMemoryLayer : public Kestle::MemoryInterface {
public:
    TestMemoryLayer() { InsertAbove(Kestle::GetMemoryInterface()); }
    ~TestMemoryLayer() override { Remove(); }

    void* Allocate(uint32_t kind, size_t size, Kestle::Allocator* allocator, void* reserved, const char* tag,
                   const char* type, uint32_t line, const char* file) override {
        if (refuse > 0) {
            --refuse;
            return nullptr;
        }
        ++allocations;
        return Below()->Allocate(kind, size, allocator, reserved, tag, type, line, file);
    }
    void* AllocateAligned(uint32_t kind, size_t size, size_t alignment, Kestle::Allocator* allocator,
                          void* reserved, const char* tag, const char* type, uint32_t line,
                          const char* file) override {
        if (refuse > 0) {
            --refuse;
            return nullptr;
        }
        ++allocations;
        return Below()->AllocateAligned(kind, size, alignment, allocator, reserved, tag, type, line, file);
    }
    void Free(uint32_t kind, void* pointer, Kestle::Allocator* allocator, uint32_t line, const char* file) override {
        ++frees;
        freed.push_back(pointer);
        Below()->Free(kind, pointer, allocator, line, file);
    }

    bool WasFreed(const void* pointer) const {
        for (const void* p : freed)
            if (p == pointer)
                return true;
        return false;
    }

    int refuse = 0;
    int allocations = 0;
    int frees = 0;
    std::vector<const void*> freed;
};
