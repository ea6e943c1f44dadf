#pragma once
// The calling thread's engine record. The words other subsystems share live in
// the framework's thread-local positions (the handle visibility mask in 13, the
// container heap in the Judy allocator's 11); the object model's own per-thread
// state is a thread_local struct.

#include <cstdint>

namespace Kestle {
class Allocator;
}

class World;

namespace Engine {

struct InitializerStack;

struct ThreadContext {
    // Created on first use, freed by the thread's clean-up.
    InitializerStack* initializerStack = nullptr;
    // Set while this thread runs the handle manager's deferred-release flush.
    bool flushing = false;
    // The world the thread works on while it runs a world's pipeline task; null otherwise.
    World* world = nullptr;

    static ThreadContext& Get();

    // Thread-local position of the handle visibility mask.
    static constexpr uint32_t kVisibilityMaskWord = 13;
    // Handle reads AND an unpublished container's object with this mask: 0 on
    // engine threads, all ones on the loading thread and the archive reader.
    static uintptr_t GetVisibilityMask();
    static void SetVisibilityMask(uintptr_t mask);
    // The heap the thread's Judy nodes and sparse-hash blocks come from (null:
    // the default heap). Returns the previous heap.
    static Kestle::Allocator* SetContainerHeap(Kestle::Allocator* heap);
    static Kestle::Allocator* GetContainerHeap();
    // The thread's role word (thread-local position 0).
    static uint32_t GetRole();
    static void SetWorld(World* world) { Get().world = world; }
    static World* GetWorld() { return Get().world; }
};

} // namespace Engine
