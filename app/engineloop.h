#pragma once
// The engine loop's state that the engine command queue reads: the flag set while
// the loop flushes synchronously during world loading and unloading.

#include <atomic>

class EngineLoop {
public:
    static bool IsFlushingSynchronously() { return s_flushingSynchronously.load(std::memory_order_acquire); }
    static void SetFlushingSynchronously(bool flushing) {
        s_flushingSynchronously.store(flushing, std::memory_order_release);
    }

private:
    static inline std::atomic<bool> s_flushingSynchronously{false};
};
