#include "engine/object/keycounter.h"

#include "kestle/thread/assert.h"

namespace Engine::KeyCounter {

namespace {
// Start-up code numbers classes and registers statecharts on one thread.
uint32_t g_next = 1;
} // namespace

uint16_t Take() {
    if (g_next > kLastKey)
        KESTLE_FATAL("the 16-bit key counter of classes, events and methods is exhausted");
    return uint16_t(g_next++);
}

uint32_t Peek() { return g_next; }

void Reset(uint32_t next) { g_next = next; }

} // namespace Engine::KeyCounter
