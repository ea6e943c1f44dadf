#include "app/startupsteps.h"

#include <atomic>

namespace Engine {

namespace {
std::atomic<StartupTraceSink> g_startupTraceSink{nullptr};
std::atomic<void*> g_startupTraceUser{nullptr};
} // namespace

void SetStartupTraceSink(StartupTraceSink sink, void* user) {
    g_startupTraceUser.store(user, std::memory_order_release);
    g_startupTraceSink.store(sink, std::memory_order_release);
}

void NoteStartupStep(const char* step) {
    if (StartupTraceSink sink = g_startupTraceSink.load(std::memory_order_acquire))
        sink(step, g_startupTraceUser.load(std::memory_order_acquire));
}

void RunStartupSteps(const StartupStep* steps, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        NoteStartupStep(steps[i].name);
        steps[i].run();
    }
}

} // namespace Engine
