#pragma once
// What every middleware test stands on: the program installs counting allocation hooks,
// sets UTF-8 mode and sends both logs to one capturing device (main.cpp).

#include "ostrel/core/logdevice.h"
#include "ostrel/core/string.h"
#include "ostrel/transport/systemclock.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace OstrelTest {

class CapturingDevice : public Ostrel::LogDevice {
public:
    void Output(const Ostrel::String& text) override {
        std::lock_guard<std::mutex> hold(m_lock);
        m_lines.emplace_back(text.CStr() ? text.CStr() : "");
    }
    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> hold(m_lock);
        std::vector<std::string> lines;
        lines.swap(m_lines);
        return lines;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

// The device installed in both logs by main.
CapturingDevice& Capture();

// Blocks made and released through the program's counting hooks.
extern std::atomic<uint64_t> g_hookAllocations;
extern std::atomic<uint64_t> g_hookReleases;
void* CountingAllocate(size_t size);
void CountingRelease(void* block);
// Sees every block the hooks release, with its usable size, before it is freed.
using ReleaseInspector = void (*)(const void* block, size_t size);
void SetReleaseInspector(ReleaseInspector inspector);

// A time source a test moves by hand; installed through SystemClock, removed at scope end.
class ScriptedTime : public Ostrel::TimeProvider {
public:
    explicit ScriptedTime(uint64_t start = 1000000, uint64_t stepPerRead = 0) : m_now(start), m_step(stepPerRead) {}
    void GetTime(uint64_t& out) override { out = m_now.fetch_add(m_step, std::memory_order_relaxed); }
    void Set(uint64_t now) { m_now.store(now, std::memory_order_relaxed); }
    void Advance(int64_t delta) { m_now.fetch_add(static_cast<uint64_t>(delta), std::memory_order_relaxed); }

private:
    std::atomic<uint64_t> m_now;
    uint64_t m_step;
};

class ScopedTimeProvider {
public:
    explicit ScopedTimeProvider(Ostrel::TimeProvider* provider) { Ostrel::SystemClock::SetTimeProvider(provider); }
    ~ScopedTimeProvider() { Ostrel::SystemClock::SetTimeProvider(nullptr); }
};

} // namespace OstrelTest
