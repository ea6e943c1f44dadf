#include "platform/physkit/debugdisplay.h"

#include <atomic>

namespace PhysKit {

namespace {
std::atomic<DebugDisplay*> g_display{nullptr};
}

void DebugDisplay::SetInstance(DebugDisplay* display) { g_display.store(display, std::memory_order_release); }

DebugDisplay* DebugDisplay::GetInstance() { return g_display.load(std::memory_order_acquire); }

void DisplayLine(const Vector4& from, const Vector4& to, uint32_t colour, int32_t tag) {
    if (DebugDisplay* display = DebugDisplay::GetInstance())
        display->DisplayLine(from, to, colour, tag);
}

} // namespace PhysKit
