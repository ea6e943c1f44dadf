#pragma once
// Signals, alternate stacks and process ends for the crash path. Everything marked
// async-signal-safe may be called from a crash handler.

#include <cstddef>
#include <cstdint>

namespace Platform {

// Ends the process through the crash handler (SIGILL).
[[noreturn]] void RaiseProcessorFault();

// What the kernel told about a crash: the signal information and the machine context
// of the crashed thread, copied side by side into that thread's own memory, so that a
// dump server reading this process can find them at the record's address.
struct CrashRecord;
using CrashHandler = void (*)(int signal, CrashRecord* record);
// The crashed thread's machine context (for stack walks).
const void* GetCrashContext(const CrashRecord* record);

// Routes SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT to handler on the alternate stack,
// replacing earlier handlers, and routes uncaught C++ exceptions to abort. Gives the
// calling thread an alternate stack.
bool InstallCrashHandler(CrashHandler handler);

// Gives the calling thread an alternate signal stack (once; released when the thread
// ends). Without one a stack overflow cannot be handled.
bool EnsureAlternateSignalStack();

// Blocks every signal and sleeps until the process ends. Async-signal-safe.
[[noreturn]] void FreezeCurrentThread();

// Ends the process at once with the code, running no exit handlers. Async-signal-safe.
[[noreturn]] void TerminateProcessNow(int code);

// Lets any process of this user trace this one (the dump server attaches to it).
void AllowAnyTracer();

// Writes a text to standard error without stdio. Async-signal-safe.
void WriteStandardError(const char* text);

// A one-shot event that a signal handler may set.
struct SignalEvent;
SignalEvent* CreateSignalEvent();
void DestroySignalEvent(SignalEvent* event);
// Async-signal-safe.
void SetSignalEvent(SignalEvent* event);
// Waits without a time-out; false when the wait itself failed.
bool WaitSignalEvent(SignalEvent* event);
// Waits up to milliseconds; 1 signalled, 0 timed out, -1 failed.
int WaitSignalEventFor(SignalEvent* event, uint32_t milliseconds);

} // namespace Platform

namespace Platform {

// Clears pending floating-point status and makes overflow, division by zero and
// invalid operations trap (SIGFPE) on the calling thread.
void EnableFloatingPointTraps();

} // namespace Platform
