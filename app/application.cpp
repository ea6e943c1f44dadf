#include "app/application.h"

namespace {
std::atomic<uint8_t> g_applicationQuitFlag{0};
}

namespace Engine {

void RequestQuit() { g_applicationQuitFlag.store(1, std::memory_order_relaxed); }
bool IsQuitRequested() { return g_applicationQuitFlag.load(std::memory_order_relaxed) != 0; }
void ResetQuitRequestForTest() { g_applicationQuitFlag.store(0, std::memory_order_relaxed); }

} // namespace Engine
