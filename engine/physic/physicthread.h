#pragma once
// The physics kit's per-thread memory for threads that run physics work (the task
// threads and the main thread), and the count of threads that have it.

#include <cstdint>

namespace Physic {

namespace Init {
// Sets up the calling thread's kit memory. The sizes are the kit's request for its
// stack memory; the kit layer here grows on demand and records nothing of them.
void Thread(uint32_t stackBytes, uint32_t blocks);
} // namespace Init

// Releases the calling thread's kit memory; a thread without one changes nothing.
void ReleaseThread();
int32_t GetInitialisedThreadCount();

// The physics start-up: the calling (main) thread's kit memory. Once; later calls
// change nothing.
void Initialize();
bool IsInitialized();
// While set (the default), physics world edits are queued as batched operations.
bool IsWorldOperationBatching();
void SetWorldOperationBatching(bool on);

// The sizes the engine passes to Init::Thread for its threads.
constexpr uint32_t kThreadStackBytes = 16384;
constexpr uint32_t kThreadBlocks = 1;

} // namespace Physic

// The name start-up code uses.
inline void Initialize_Physic() { Physic::Initialize(); }
