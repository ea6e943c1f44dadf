#pragma once
// The engine's system start-up and shutdown: the framework, the allocators, thread
// roles and thread-local reservations, assertion modes, the object model, the time
// base, random generator, global clock, archive registry, loading thread,
// initializers, CRC and math tables, the keyed data hash, the connection system,
// the statechart manager, the property buffer, the floating-point control word,
// the frame timer, and last the system classes. Nested calls only count; the first
// Init and the last Shutdown do the work, on the main thread while no other engine
// thread runs. Beside it: the build record and a few process-wide switches.

#include "app/systemparameters.h"

#include <cstdint>

namespace System {

void Init(const SystemParameters& parameters);
// Init with the parameters' defaults.
void InitWithDefaults();
void Shutdown();
bool IsInitialised();
inline bool IsInitialized() { return IsInitialised(); }
// The high-resolution counter when Init started the system.
uint64_t GetStartCounter();

// The program file's folder with its trailing '/', computed once; "" when unknown.
const char* GetExecutableFolder();

// Assertion modes: 0 disabled with the silent handler, 1 enabled with it, 2 enabled
// with the second silent handler.
enum AssertMode : int32_t { kAssertDisabled = 0, kAssertSilent = 1, kAssertSilent2 = 2 };
// The engine's handlers: they report nothing and return 0.
int32_t SilentAssertHandler(const char* expression, const char* message, const char* file, uint32_t line,
                            void* context);
int32_t SilentAssertHandler2(const char* expression, const char* message, const char* file, uint32_t line,
                             void* context);

// The x87 control word the start-up sets on its thread: every exception masked,
// double precision, rounding toward zero, infinity control cleared; other bits kept.
uint16_t MakeStartupX87ControlWord(uint16_t current);

// The build record: "ChangeList:…;Version:…;User:…;Branch:…;Time:…;SDK:…;Exec:…;MD5:…;\n".
const char* GetBuildString();
int32_t GetBuildStringLength();
// Copies the value behind the key (colon included, e.g. "Version:") up to the next
// ';' with its NUL. False, with the buffer untouched, when the key or the ';' is
// missing or the value and its NUL do not fit in size bytes.
bool GetBuildField(const char* key, char* buffer, int32_t size);
bool GetBuildField(const char* record, const char* key, char* buffer, int32_t size);
// The change-list number, or -1; the first answer is kept.
int32_t GetBuildChangeList();
// The same read from a given record, uncached.
int32_t ParseBuildChangeList(const char* record);

// Debug names of animation sets, actions, shadow casters, human states and
// coordinator services: the game program knows none of them.
const char* GetDebugName(uint32_t id);
const char* GetObjectDebugName(const void* object);

// Whether the save-game manager runs its worker thread; true at load.
bool GetEngineThreadsEnabled();
void SetEngineThreadsEnabled(bool enabled);

} // namespace System
