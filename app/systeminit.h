#pragma once
// The engine's system start-up and shutdown, as far as the framework and the math
// library go: the framework, the engine allocators, thread roles and thread-local
// reservations, assertion modes, the global clock and frame timer state, the Judy
// pool, the CRC tables, the global random generator and the noise tables. Nested
// calls only count; the first Init and the last Shutdown do the work, on the main
// thread while no other engine thread runs.

#include <cstdint>

namespace System {

struct SystemParameters;

void Init(const SystemParameters& parameters);
void Shutdown();
bool IsInitialised();
// The high-resolution counter when Init started the system.
uint64_t GetStartCounter();

// Assertion modes: 0 disabled with the silent handler, 1 enabled with it, 2 enabled
// with the second silent handler.
enum AssertMode : int32_t { kAssertDisabled = 0, kAssertSilent = 1, kAssertSilent2 = 2 };
// The engine's handlers: they report nothing and return 0.
int32_t SilentAssertHandler(const char* expression, const char* message, const char* file, uint32_t line,
                            void* context);
int32_t SilentAssertHandler2(const char* expression, const char* message, const char* file, uint32_t line,
                             void* context);

} // namespace System
