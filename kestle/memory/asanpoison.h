#pragma once
// Marks memory that a pool or heap holds but nobody may touch (free blocks, the
// unused rest of a page), so that AddressSanitizer still catches use after free
// and overflow into a neighbouring block. Nothing without the sanitizer.

#include <cstddef>

#if defined(KV_ASAN) || defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KESTLE_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define KESTLE_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define KESTLE_POISON(p, n) ((void)(p), (void)(n))
#define KESTLE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif
