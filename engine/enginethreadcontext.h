#pragma once
// The calling thread's engine record: role-independent words the object model
// reads on every handle access, so they live in one thread_local struct instead
// of going through the framework's slot lookup.

#include <cstdint>

namespace Kestle {
class Allocator;
}

namespace Engine {

struct InitializerStack;

struct ThreadContext {
    // Handle reads AND an unpublished container's object with this mask: 0 on
    // engine threads, all ones on the loading thread and the archive reader.
    uintptr_t visibilityMask = 0;
    // Heap the sparse-hash adapter allocates from (null: the default heap).
    Kestle::Allocator* containerHeap = nullptr;
    // Created on first use, freed by the thread's clean-up.
    InitializerStack* initializerStack = nullptr;
    // Set while this thread runs the handle manager's deferred-release flush.
    bool flushing = false;

    static ThreadContext& Get();

    static uintptr_t GetVisibilityMask() { return Get().visibilityMask; }
    static void SetVisibilityMask(uintptr_t mask) { Get().visibilityMask = mask; }
    // Returns the previous heap.
    static Kestle::Allocator* SetContainerHeap(Kestle::Allocator* heap);
    static Kestle::Allocator* GetContainerHeap() { return Get().containerHeap; }
    // The thread's role word (thread-local position 0).
    static uint32_t GetRole();
};

} // namespace Engine
