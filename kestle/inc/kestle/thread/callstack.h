#pragma once
// Call-stack capture for failure reports, and the program's module facts.

#include <cstdint>

namespace Kestle {

struct CallStack {
    static constexpr uint32_t kMaxAddresses = 33;

    uint32_t count = 0;
    // Set by the caller: how many frames to store, and how many innermost to skip.
    uint32_t maxFrames = kMaxAddresses;
    uint32_t skipFrames = 0;
    uint64_t addresses[kMaxAddresses] = {};

    // Walks the calling thread's stack (context null: frame 0 is this function) or
    // the stack of a machine context (a ucontext_t as a signal handler receives it;
    // frame 0 is its program counter). Frames from skipFrames on are stored, at
    // most maxFrames (and 33); every frame but the walk's first is stored minus 1,
    // the call instruction rather than the return address. The thread's errno is
    // kept.
    void Capture(const void* context);
};

// The base address of the module that holds the address, or 0. The process
// argument is kept for callers; only this process can be asked.
uintptr_t GetModuleBase(void* process, uintptr_t address);
// The program's file name without its folder, copied up to length characters and
// NUL-terminated: the NUL may land at index length, so the buffer must hold
// length + 1 characters (pass its size - 1). Returns the buffer.
char* GetExecutableName(char* buffer, uint32_t length);
// The program's module handle.
void* GetModuleInstance();

} // namespace Kestle
