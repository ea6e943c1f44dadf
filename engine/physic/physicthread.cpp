#include "engine/physic/physicthread.h"

#include "kestle/memory/engineallocators.h"
#include "kestle/memory/memhook.h"
#include "platform/physkit/threadmemory.h"

#include <atomic>

namespace Physic {

namespace {

std::atomic<int32_t> g_initialisedThreads{0};

} // namespace

void Init::Thread(uint32_t, uint32_t) {
    Kestle::MemoryHook* hook = Kestle::GetMemoryHook();
    if (hook)
        hook->Active()->PushScope(System::Memory::GetProfilingMode() == System::Memory::kProfileScopes
                                      ? "::Physic::Init::Thread"
                                      : nullptr);
    if (PhysKit::ThreadMemory::InitThread())
        g_initialisedThreads.fetch_add(1, std::memory_order_acq_rel);
    if (hook)
        hook->Active()->PopScope();
}

void ReleaseThread() {
    if (PhysKit::ThreadMemory::Current() == nullptr)
        return;
    PhysKit::ThreadMemory::QuitThread();
    g_initialisedThreads.fetch_sub(1, std::memory_order_acq_rel);
}

int32_t GetInitialisedThreadCount() { return g_initialisedThreads.load(std::memory_order_acquire); }

namespace {
std::atomic<uint8_t> g_physicInitialized{0};
std::atomic<uint8_t> g_worldOperationBatching{1};
} // namespace

void Initialize() {
    if (g_physicInitialized.exchange(1, std::memory_order_acq_rel) != 0)
        return;
    Init::Thread(kThreadStackBytes, kThreadBlocks);
}

bool IsInitialized() { return g_physicInitialized.load(std::memory_order_acquire) != 0; }
bool IsWorldOperationBatching() { return g_worldOperationBatching.load(std::memory_order_relaxed) != 0; }
void SetWorldOperationBatching(bool on) { g_worldOperationBatching.store(on ? 1 : 0, std::memory_order_relaxed); }

} // namespace Physic
