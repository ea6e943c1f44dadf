#pragma once
// The holder of the active memory interface, and the process-wide pointer to it.
// Callers read the hook and its active layer on every request (no caching), so
// installing a layer takes effect at once.

#include "kestle/memory/memoryinterface.h"

namespace Kestle {

class MemoryHook {
public:
    // Sets the process-wide hook pointer to this hook, makes the embedded counting
    // layer active and puts the early layer (if any) above it.
    MemoryHook();
    // Removes the early layer and clears the process-wide pointer when it is this.
    ~MemoryHook();
    // Makes this hook the process-wide one: its counting layer becomes active and
    // the early layer (if any) goes above it. The constructor does this.
    void Install();
    // Removes the early layer from this hook's chain.
    void Uninstall();
    MemoryHook(const MemoryHook&) = delete;
    MemoryHook& operator=(const MemoryHook&) = delete;

    MemoryInterface* Active() const { return m_active; }
    void SetActive(MemoryInterface* layer) { m_active = layer; }
    CountingInterface* Counting() { return &m_counting; }

    // Sum of GetLayerOverhead over the layers from the active one down to the
    // given layer, both included.
    size_t TotalOverhead(MemoryInterface* layer, size_t alignment) const;

private:
    MemoryInterface* m_active = nullptr;
    CountingInterface m_counting;
};

// Process-wide pointers of the memory system, set and cleared by start-up code.
namespace MemoryGlobals {
extern MemoryHook* hook;
// A layer installed before the framework starts; null in this program.
extern MemoryInterface* earlyLayer;
} // namespace MemoryGlobals

inline MemoryHook* GetMemoryHook() { return MemoryGlobals::hook; }
inline MemoryInterface* GetMemoryInterface() { return MemoryGlobals::hook->Active(); }

} // namespace Kestle
