#include "kestle/thread/frametimerstate.h"

#include "kestle/memory/memalloc.h"
#include "kestle/memory/memoryinterface.h"

#include <atomic>
#include <new>

namespace System {

namespace {

std::atomic<FrameTimerState*> g_frameTimerState{nullptr};

constexpr float kRates[] = {15.0f, 20.0f, 25.0f, 30.0f, 60.0f, 90.0f, 120.0f};

} // namespace

FrameTimerState::FrameTimerState()
    : goodFrameCount(0),
      rateIndex(6),
      rateCount(7),
      nextFrameDeadline(0),
      currentCounter(0),
      previousCounter(0),
      totalTime(0),
      fixedRate(30.0f),
      mode(kModeMeasured),
      historyPosition(0) {
    for (uint32_t i = 0; i < kPeriodSlots; ++i)
        periods[i] = 0.0f; // never read: only rateCount periods are in use
    for (uint32_t i = 0; i < 7; ++i)
        periods[i] = 1.0f / kRates[i];
    for (float& h : history)
        h = 1.0f / fixedRate;
}

FrameTimerState* GetFrameTimerState() { return g_frameTimerState.load(std::memory_order_acquire); }

void SetFrameTimerState(FrameTimerState* state) { g_frameTimerState.store(state, std::memory_order_release); }

FrameTimerState* CreateFrameTimerState() {
    constexpr size_t kAlignment = 8;
    Kestle::Allocator* allocator =
        System::Memory::SelectAllocator(sizeof(FrameTimerState), kAlignment, System::Memory::DefaultHeap);
    void* block = Kestle::GetMemoryInterface()->Allocate(Kestle::kKindObject, sizeof(FrameTimerState), allocator,
                                                          nullptr, nullptr, "FrameTimerState", __LINE__, __FILE__);
    FrameTimerState* state = block != nullptr ? new (block) FrameTimerState() : nullptr;
    SetFrameTimerState(state);
    return state;
}

void DestroyFrameTimerState() {
    FrameTimerState* state = g_frameTimerState.exchange(nullptr, std::memory_order_acq_rel);
    if (state == nullptr)
        return;
    state->~FrameTimerState();
    System::Memory::FreeObjectStorageAuto(state, __LINE__, __FILE__);
}

} // namespace System
