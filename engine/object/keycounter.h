#pragma once
// The one 16-bit key counter of the process. The class registry numbers the
// class tree from it and the statechart runtime hands out its event and method
// ids from it, so class-tree intervals and ids never overlap. It starts at 1
// (0 names nothing) and only grows while the object model runs.

#include <cstdint>

namespace Engine::KeyCounter {

// Largest key: keys are 16-bit.
constexpr uint32_t kLastKey = 0xFFFF;

// The current value, then advances. Running past kLastKey stops the process
// with a message: a wrapped key would alias another event or class.
uint16_t Take();
// The value the next Take returns.
uint32_t Peek();
// Starts over at next: the object model's shutdown, and tests.
void Reset(uint32_t next = 1);

} // namespace Engine::KeyCounter
