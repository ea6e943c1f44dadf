#pragma once
// The engine's allocators on top of the framework's default heap: the engine
// default heap, the sixteen small-block pools, five heaps with fixed roles, the
// page allocator, user pools (the Judy arrays' pool among them) and the thread's
// Judy allocator. Built once at the engine's system start-up, before any other
// engine thread runs, and released at its shutdown before the framework stops;
// the globals (memalloc.h) are read without a lock in between.

#include <cstddef>
#include <cstdint>

namespace Kestle {
class Allocator;
class FreePagePool;
} // namespace Kestle

namespace System::Memory {

// Engine default heap by start-up mode.
enum DefaultHeapMode : uint32_t {
    kDefaultHeapFramework = 0, // the framework's default allocator itself
    kDefaultHeap283 = 1,       // a new general heap 2.83
    // any other value: a new general heap 2.72
};

// Thread-local position of the thread's Judy allocator.
constexpr uint32_t kJudyAllocatorWord = 11;
// A Judy word is 8 bytes: its 32-word nodes are 256 bytes.
constexpr size_t kJudyWordSize = 8;
constexpr size_t kJudyNodeWords = 32;

class Allocators {
public:
    // Builds every engine allocator in order (page sources and interface overhead,
    // engine default heap by mode, the small-block pools, the direct, large-block,
    // object, reserve and load heaps, the page allocator). An allocator object that
    // cannot be had leaves its global null. The framework must be started.
    static void Create(uint32_t mode);
    // A FreePagePool for blocks of size (plus the interface overhead) with the
    // alignment (kDefaultAlignment: the size's default), kept in the user pool list
    // and released with the engine allocators; null when the object cannot be had.
    // The name is not stored.
    static Kestle::FreePagePool* UserPoolAllocator(size_t size, size_t alignment, const char* name);
    static uint32_t GetUserPoolCount();
    static Kestle::FreePagePool* GetUserPool(uint32_t index);
    // GetOverhead(4) of the memory interface active at Create.
    static uint32_t GetInterfaceOverhead();
};

extern Kestle::FreePagePool* JudyPool;

// Reserves the Judy thread-local position and creates the Judy pool.
void CreateJudyPool();
Kestle::Allocator* SetThreadJudyAllocator(Kestle::Allocator* allocator);
void ResetThreadJudyAllocator();
Kestle::Allocator* GetThreadJudyAllocator();

// Around a synchronous load: EndLoad trims the load heap.
void BeginLoad();
void EndLoad();
bool IsLoadInProgress();
// The same for the reserve heap.
void BeginReserveUse();
void EndReserveUse();

Kestle::Allocator* GetLoadHeap();
Kestle::Allocator* GetDirectHeap();

// User pools (their list storage too), then the small-block pools.
void DestroyPools();
// DestroyPools, then the direct, large-block, object, reserve and load heaps and
// the page allocator, then the engine default heap unless it is the framework's.
void ReleaseAllocators();

// Memory-interface profiling scopes are pushed only while the mode is 2.
constexpr uint32_t kProfileScopes = 2;
void SetProfilingMode(uint32_t mode);
uint32_t GetProfilingMode();

} // namespace System::Memory
