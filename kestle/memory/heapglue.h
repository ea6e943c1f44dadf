#pragma once
// What the general heaps share around their algorithms: run-wise release of system
// memory through the address map, AddressSanitizer marking of freed memory and the
// stop on a corrupted block. Internal to the heaps.

#include <cstddef>
#include <cstdint>

#if defined(KV_ASAN) || defined(__SANITIZE_ADDRESS__)
#define KV_HEAP_INTERNAL __attribute__((no_sanitize_address))
#else
#define KV_HEAP_INTERNAL
#endif

namespace Kestle {

class Allocator;
class PageSource;
struct PageQueryRecord;

namespace HeapGlue {

size_t PageSize(PageSource* source);
size_t Granularity(PageSource* source);
bool AcceptsTopDown(PageSource* source);

bool QueryPages(Allocator* heap, const void* address, PageQueryRecord* out);
// Releases every run of [base, base + size), each checked with the map to start
// where the previous one ended; false at the first that does not.
bool ReleaseRuns(Allocator* heap, char* base, size_t size);
// Start of the run that holds the address, or null.
char* RunStart(Allocator* heap, const void* address);
// End of the run that holds the address (from the map's last-page mark), or null
// when no run of the heap holds it.
char* RunEnd(Allocator* heap, const void* address);

#if defined(KV_ASAN) || defined(__SANITIZE_ADDRESS__)
void Poison(void* start, size_t length);
void Unpoison(void* start, size_t length);
// True for a block the heap has poisoned as free: a second free of it.
bool IsFreed(const void* block);
// Opens the usable bytes of a block handed out and closes the word right after
// them (the next chunk's size word), so that an overflow by one is caught.
void MarkBlock(void* block, size_t usable);
#else
inline void Poison(void*, size_t) {}
inline void Unpoison(void*, size_t) {}
inline bool IsFreed(const void*) { return false; }
inline void MarkBlock(void*, size_t) {}
#endif

// A block whose header does not describe an in-use chunk: a double free or a
// pointer that the heap never handed out. Never returns.
[[noreturn]] void Corrupted(Allocator* heap, const void* pointer);

} // namespace HeapGlue
} // namespace Kestle
