#pragma once
// Machine stack walks of this process on x86-64: from a crash's machine context, from
// the calling thread, or from another thread that is held still for the walk.

#include <cstddef>
#include <cstdint>

namespace Platform {

// A thread's machine context (a copy of its ucontext_t), large enough for any.
struct alignas(16) MachineContext {
    unsigned char bytes[1024];
};

// Takes the calling thread's context at the point of the call.
void CaptureCurrentContext(MachineContext* context);
// Copies a context a signal handler was given (a ucontext_t).
void CopySignalContext(const void* signalContext, MachineContext* context);

// Holds another thread of this process still and takes its context: it is stopped in
// a signal handler until ReleaseHeldThread. Waits at most timeoutMs for it to answer.
struct HeldThread;
HeldThread* HoldThread(uint32_t tid, MachineContext* context, uint32_t timeoutMs);
void ReleaseHeldThread(HeldThread* thread);

uint64_t ContextProgramCounter(const MachineContext& context);
uint64_t ContextFramePointer(const MachineContext& context);

// Steps through the frames of a context. The first frame is the context's own
// program counter.
class FrameCursor {
public:
    // signalFrame: the context was taken by the kernel at a fault (the program
    // counter is the faulting instruction, not a return address).
    FrameCursor(const MachineContext& context, bool signalFrame);
    ~FrameCursor();
    FrameCursor(const FrameCursor&) = delete;
    FrameCursor& operator=(const FrameCursor&) = delete;

    bool IsValid() const { return myValid; }
    uint64_t ProgramCounter() const;
    // Moves to the caller: 1 moved, 0 no caller (the outermost frame), -1 failed.
    int Step();

private:
    alignas(16) unsigned char myCursor[4096];
    MachineContext myContext;
    bool myValid = false;
};

// True when size bytes at address can be read (a failed probe does not fault).
bool ProbeReadableMemory(uint64_t address, size_t size);
// Reads size bytes at address; false when unreadable.
bool ReadOwnMemory(uint64_t address, void* buffer, size_t size);

} // namespace Platform
