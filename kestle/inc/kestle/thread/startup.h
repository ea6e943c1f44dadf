#pragma once
// Framework start-up and shutdown. Every framework service with process-wide
// state (random source, memory hook, page source, address map, thread-context
// registry, per-thread error state, default heap) lives in one framework object in
// static storage: the first StartUp builds it in a fixed order, the last ShutDown
// tears it down in reverse. Both run on the main thread while no other framework
// thread exists.

#include <cstdint>

namespace Kestle {

constexpr uint32_t kStartedTag = 13498;

// Nested start-ups only count.
void StartUp();
// The matching shutdown; the last one tears the framework down. A shutdown without
// a matching start-up is ignored.
void ShutDown();
bool IsStarted();
uint32_t GetStartCount();
// The address map's bytes in use at the end of start-up (its low 32 bits); 0 when
// not started.
uint32_t GetStartUpMemory();
// kStartedTag while started, else 0.
uint32_t GetStartedTag();
// "3.10.00".
const char* GetVersion();
// Ends the process at once with the code.
[[noreturn]] void ExitProcess(int32_t code);

// Called with 1 during start-up (before the default heap exists) and with 0 during
// shutdown (after it is gone). Set it before StartUp; none is set by the program.
using StartUpHook = void (*)(uint32_t starting);
void SetStartUpHook(StartUpHook hook);
// Set to an empty function while started, null otherwise.
using IdleHook = void (*)();
IdleHook GetIdleHook();

} // namespace Kestle
