#pragma once
// The engine's start-up between the system start-up and the first frame: its
// singletons, class registration and task threads, then the bootstrap that loads the
// game's configuration objects by object id and creates the managers that need them.
// Both run once, on the main thread, in the order the application runner gives.

#include <cstdint>

class Channel;
namespace System {
class Clock;
}

namespace Engine {

// The fix-up object the start-up loads after the bootstrap.
constexpr uint32_t kGameFixObjectID = 2103;

namespace Init {
// Loads the GameFix object once, waiting (none in data: nothing is loaded).
void GameFix();
// The engine's start-up, "::Engine::Init" (task-thread count as configured, -1 by
// default); Init names the namespace of the start-up steps, so the step is Run.
void Run(int32_t taskThreadCount);

// The engine's bootstrap. False (reported) when the data holds no game bootstrap:
// the start-up cannot go on.
bool BootStrap();
} // namespace Init

// The show-mode flags of the configuration from the first pad's buttons: the left
// stick click sets the show mode (on stage while the left shoulder is held too); the
// left shoulder alone clears both; neither leaves them as they are.
void ApplyShowModeButtons(bool stickLeftHeld, bool shoulderLeftHeld);

// Made by the start-up; null before.
System::Clock* GetSecondEngineClock();
Channel* GetSceneEventChannel();
// The registry of singleton slots: addresses of global object pointers that other
// subsystems register. Empty before the bootstrap; false when it cannot store one.
uint32_t GetSingletonSlotCount();
void** GetSingletonSlot(uint32_t index);
bool RegisterSingletonSlot(void** slot);

} // namespace Engine
