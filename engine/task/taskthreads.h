#pragma once
// The engine's task threads, created once at start-up: as many as asked for, but no
// more than the processors, and at least one. Thread 0 is the first task thread,
// which owns the window and runs the graphic frame.

#include <cstdint>

namespace System {

class TaskThread;

// Returns the number running; a second call changes nothing and returns the count.
uint32_t CreateTaskThreads(uint32_t count);
// The thread count the engine asks for: 0 and 1 give 1, 8 and above (the default -1
// among them, taken as unsigned) give 8.
uint32_t ClampTaskThreadCount(int32_t requested);
uint32_t GetTaskThreadCount();
// Null outside 0..count-1.
TaskThread* GetTaskThread(uint32_t index);
// Stops and joins every task thread (tools and tests; the program ends without it).
void DestroyTaskThreads();

} // namespace System
