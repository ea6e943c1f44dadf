#pragma once
// Host-side fixtures of the player tests: a counting allocation pair, a counting
// page allocator whose chunks lie above 4 GB, and a scope that installs them and
// starts the library.

#include "vesk/system/vesksystem.h"
#include "vesk/support/fakeclock.h"
#include "vesk/vesklibrary.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <set>
#include <sys/mman.h>

namespace VeskTest {

struct HostCounters {
    std::atomic<int64_t> allocations{0};
    std::atomic<int64_t> frees{0};
    std::atomic<int64_t> live{0};
    std::atomic<int64_t> failAfter{-1}; // allocations left before the host says no
};

inline HostCounters& Host() {
    static HostCounters counters;
    return counters;
}

inline void* CountingAlloc(size_t size, uint32_t alignment, void*, const Vesk::AllocTag*) {
    HostCounters& h = Host();
    int64_t left = h.failAfter.load();
    while (left >= 0) {
        if (left == 0)
            return nullptr;
        if (h.failAfter.compare_exchange_weak(left, left - 1))
            break;
    }
    void* p = std::aligned_alloc(alignment < 8 ? 8 : alignment, ((size ? size : 1) + 15) & ~size_t(15));
    if (p) {
        ++h.allocations;
        ++h.live;
    }
    return p;
}

inline void CountingFree(void* block) {
    ++Host().frees;
    --Host().live;
    std::free(block);
}

// Chunks from a reservation above 4 GB, so that addresses need all 64 bits.
struct PageCounters {
    std::mutex lock;
    uint32_t pageSize = 4096;
    std::set<uintptr_t> live;
    int64_t allocations = 0;
    int64_t frees = 0;
    int64_t failAfter = -1;
    uintptr_t base = 0;
    uintptr_t next = 0;
    std::set<uintptr_t> recycled;
};

inline PageCounters& Pages() {
    static PageCounters counters;
    return counters;
}

inline void* CountingPageAlloc(void*) {
    PageCounters& p = Pages();
    std::lock_guard<std::mutex> guard(p.lock);
    if (p.failAfter == 0)
        return nullptr;
    if (p.failAfter > 0)
        --p.failAfter;
    constexpr size_t kArena = size_t(1) << 30;
    if (p.base == 0) {
        void* want = reinterpret_cast<void*>(uintptr_t(0x600000000000));
        void* got = mmap(want, kArena, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (got == MAP_FAILED)
            return nullptr;
        p.base = (reinterpret_cast<uintptr_t>(got) + 65535) & ~uintptr_t(65535);
        p.next = p.base;
    }
    uintptr_t chunk;
    if (!p.recycled.empty()) {
        chunk = *p.recycled.begin();
        p.recycled.erase(p.recycled.begin());
    } else {
        chunk = (p.next + p.pageSize - 1) & ~uintptr_t(p.pageSize - 1);
        p.next = chunk + p.pageSize;
    }
    p.live.insert(chunk);
    ++p.allocations;
    return reinterpret_cast<void*>(chunk);
}

inline void CountingPageFree(void* page, void*) {
    PageCounters& p = Pages();
    std::lock_guard<std::mutex> guard(p.lock);
    p.live.erase(reinterpret_cast<uintptr_t>(page));
    p.recycled.insert(reinterpret_cast<uintptr_t>(page));
    ++p.frees;
}

// Installs the host's callbacks and starts the library for one test; stops it and
// clears everything again at the end.
class LibraryScope {
public:
    explicit LibraryScope(bool withPages = true, uint32_t pageSize = 4096) {
        Host().failAfter = -1;
        {
            std::lock_guard<std::mutex> guard(Pages().lock);
            Pages().pageSize = pageSize;
            Pages().failAfter = -1;
        }
        Vesk::VeskResult r;
        Vesk::VeskLibrary::SetAllocator(&r, CountingAlloc, CountingFree);
        if (withPages)
            Vesk::VeskLibrary::SetPageAllocator(&r, pageSize, CountingPageAlloc, CountingPageFree);
        Vesk::VeskLibrary::Init(&r);
    }
    ~LibraryScope() {
        while (Vesk::VeskLibrary::IsInitialized())
            Vesk::VeskLibrary::Shutdown();
        Vesk::VeskResult r;
        Vesk::VeskLibrary::SetAllocator(&r, nullptr, nullptr);
        Vesk::VeskSystem::InstallPageAllocator(0, nullptr, nullptr);
        Host().failAfter = -1;
    }
};

} // namespace VeskTest
