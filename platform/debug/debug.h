#pragma once
// Debugger-facing services of the platform: the debugger text channel, breaking
// into the debugger, module lookups, call-stack capture and message boxes.

#include <cstddef>
#include <cstdint>

namespace Platform {

// The debugger channel: standard error (there is no separate debugger stream).
void WriteDebugText(const char* text);
void WriteStandardOutput(const char* text);
// Stops in the debugger; without one the process ends (SIGTRAP's default action).
void BreakIntoDebugger();
// Ends the process at once, without running exit handlers.
[[noreturn]] void ExitProcessNow(int code);

// The load address of the module (executable or shared object) that holds the
// address; 0 when none does.
uintptr_t GetModuleBaseAddress(uintptr_t address);
// A handle of the running program's own module.
void* GetProgramModuleHandle();

// Return addresses of the calling thread (signalContext null: frame 0 is the
// caller of this function) or of a ucontext_t a signal handler received (frame 0
// is its own program counter). Frames below skip are passed over; every frame
// but the walk's first is stored minus 1 (the call instruction, not the return
// address). Returns how many were stored (at most max). errno is preserved.
uint32_t CaptureStack(const void* signalContext, uint64_t* out, uint32_t max, uint32_t skip);

// Message boxes. Kinds: 0 OK, 1 OK and Cancel, 2 Yes and No, 3 Yes, No and Cancel,
// 4 Retry and Cancel, anything else OK without the warning icon.
// Answers keep the Windows values.
enum MessageAnswer : int32_t {
    kAnswerOk = 1,
    kAnswerCancel = 2,
    kAnswerRetry = 4,
    kAnswerYes = 6,
    kAnswerNo = 7,
};
// Shows a box through SDL2 when a display exists; otherwise (or when set headless,
// or when the box cannot be shown) writes caption and text to standard error and
// answers the kind's default button (its first).
int32_t ShowMessageBox(const char* text, const char* caption, uint32_t kind);
// Headless twin switch: while set no box is ever shown.
void SetMessageBoxesHeadless(bool headless);
bool AreMessageBoxesHeadless();

} // namespace Platform
