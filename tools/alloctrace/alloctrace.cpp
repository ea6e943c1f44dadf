// Allocation trace recorder: an LD_PRELOAD library that writes every malloc-family
// call of a program to $KV_ALLOCTRACE_DIR/trace.<pid>, one 32-byte record per call
// (operation, alignment, size, returned address, previous address). The replay
// benchmark reads these files. Calls go on to glibc's own allocator.
//
//   LD_PRELOAD=libkv_alloctrace.so KV_ALLOCTRACE_DIR=/tmp/t g++ -c file.cpp
#include "alloctrace.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {

constexpr size_t kBufferRecords = 32768;

struct Recorder {
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    int fd = -1;
    bool disabled = false;
    size_t count = 0;
    AllocTrace::Record buffer[kBufferRecords];
};
Recorder g_recorder;

void Flush(Recorder& r) {
    if (r.fd < 0 || r.count == 0) {
        r.count = 0;
        return;
    }
    const char* p = reinterpret_cast<const char*>(r.buffer);
    size_t left = r.count * sizeof(AllocTrace::Record);
    while (left > 0) {
        const ssize_t n = write(r.fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        p += n;
        left -= static_cast<size_t>(n);
    }
    r.count = 0;
}

void Open(Recorder& r) {
    const char* dir = getenv("KV_ALLOCTRACE_DIR");
    if (!dir) {
        r.disabled = true;
        return;
    }
    char path[4096];
    std::snprintf(path, sizeof path, "%s/trace.%d", dir, static_cast<int>(getpid()));
    r.fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (r.fd < 0)
        r.disabled = true;
}

// A forked child starts a file of its own and drops what the parent had buffered.
void AfterFork() {
    g_recorder.busy.clear();
    g_recorder.count = 0;
    g_recorder.fd = -1;
    g_recorder.disabled = false;
}

void Put(uint8_t op, size_t size, size_t alignment, const void* address, const void* previous) {
    Recorder& r = g_recorder;
    while (r.busy.test_and_set(std::memory_order_acquire)) {
    }
    if (r.fd < 0 && !r.disabled)
        Open(r);
    if (!r.disabled) {
        AllocTrace::Record& rec = r.buffer[r.count++];
        rec.op = op;
        std::memset(rec.reserved, 0, sizeof rec.reserved);
        rec.alignment = static_cast<uint32_t>(alignment);
        rec.size = size;
        rec.address = reinterpret_cast<uintptr_t>(address);
        rec.previous = reinterpret_cast<uintptr_t>(previous);
        if (r.count == kBufferRecords)
            Flush(r);
    }
    r.busy.clear(std::memory_order_release);
}

__attribute__((constructor)) void Start() { pthread_atfork(nullptr, nullptr, AfterFork); }

__attribute__((destructor)) void Stop() {
    Recorder& r = g_recorder;
    while (r.busy.test_and_set(std::memory_order_acquire)) {
    }
    Flush(r);
    r.disabled = true;
    r.busy.clear(std::memory_order_release);
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void* malloc(size_t size) {
    void* p = __libc_malloc(size);
    Put(AllocTrace::kMalloc, size, 0, p, nullptr);
    return p;
}

__attribute__((visibility("default"))) void free(void* p) {
    if (!p)
        return;
    Put(AllocTrace::kFree, 0, 0, p, nullptr);
    __libc_free(p);
}

__attribute__((visibility("default"))) void* calloc(size_t n, size_t size) {
    void* p = __libc_calloc(n, size);
    Put(AllocTrace::kCalloc, n * size, 0, p, nullptr);
    return p;
}

__attribute__((visibility("default"))) void* realloc(void* old, size_t size) {
    void* p = __libc_realloc(old, size);
    if (p || size == 0)
        Put(AllocTrace::kRealloc, size, 0, p, old);
    return p;
}

__attribute__((visibility("default"))) void* reallocarray(void* old, size_t n, size_t size) {
    size_t total;
    if (__builtin_mul_overflow(n, size, &total)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(old, total);
}

__attribute__((visibility("default"))) void* memalign(size_t alignment, size_t size) {
    void* p = __libc_memalign(alignment, size);
    Put(AllocTrace::kAligned, size, alignment, p, nullptr);
    return p;
}

__attribute__((visibility("default"))) void* aligned_alloc(size_t alignment, size_t size) {
    return memalign(alignment, size);
}

__attribute__((visibility("default"))) int posix_memalign(void** out, size_t alignment, size_t size) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)))
        return EINVAL;
    void* p = memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}

__attribute__((visibility("default"))) void* valloc(size_t size) { return memalign(4096, size); }

} // extern "C"
