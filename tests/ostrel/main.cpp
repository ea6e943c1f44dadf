// The middleware tests run as the game runs the middleware: its own allocation hooks,
// UTF-8 strings and a log device of its own in both logs.
#include "ostrel/support.h"

#include "ostrel/core/log.h"
#include "ostrel/core/memorymanager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <malloc.h>

namespace OstrelTest {

std::atomic<uint64_t> g_hookAllocations{0};
std::atomic<uint64_t> g_hookReleases{0};

void* CountingAllocate(size_t size) {
    g_hookAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}

namespace {
std::atomic<ReleaseInspector> g_releaseInspector{nullptr};
}

void SetReleaseInspector(ReleaseInspector inspector) { g_releaseInspector.store(inspector); }

void CountingRelease(void* block) {
    g_hookReleases.fetch_add(1, std::memory_order_relaxed);
    if (ReleaseInspector inspector = g_releaseInspector.load(); inspector && block)
        inspector(block, malloc_usable_size(block));
    std::free(block);
}

namespace {
CapturingDevice* g_capture = nullptr;
}

CapturingDevice& Capture() { return *g_capture; }

} // namespace OstrelTest

int main(int argc, char** argv) {
    Ostrel::SetAllocationHooks(OstrelTest::CountingAllocate, OstrelTest::CountingRelease);
    Ostrel::SetCharacterMode(1);
    OstrelTest::g_capture = new OstrelTest::CapturingDevice();
    // One device in both logs; each log holds a reference, so it is deleted once.
    Ostrel::Log::GetInstance()->SetLogDevice(OstrelTest::g_capture, true);
    Ostrel::TraceLog::GetInstance()->SetLogDevice(OstrelTest::g_capture, true);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
