#pragma once
// Threads of the operating system behind a small interface shaped like the one the
// framework's thread class expects: a thread is created suspended (it waits at a gate
// before its entry function), its settings are applied, and a resume lets it run.
// Suspend and resume of a running thread keep a suspend count and return the count
// before the call, as the framework expects of them.

#include <cstddef>
#include <cstdint>

namespace Platform {

using ThreadEntry = void (*)(void* argument);
using ThreadId = uint32_t;

// One operating-system thread. Owned by whoever created or attached it; released
// with CloseThread. The record stays valid for the thread itself until it returns.
struct ThreadHandle;

// Every stack is at least this large: the platform stack is the whole stack, not an
// initial commit inside a larger reservation.
constexpr size_t kMinimumStackSize = 1024 * 1024;

// Waits without a time-out.
constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// Creates a thread that waits at its gate (suspend count 1) until ResumeThread brings
// the count to 0; then it calls entry(argument). Returns null when the platform refuses.
// The new thread's id is known when this returns.
ThreadHandle* CreateThread(ThreadEntry entry, void* argument, size_t stackSize);

// A handle for the calling thread, which this layer did not create (a duplicate of the
// caller's handle). Join waits for the thread by probing its id. The thread must not
// block the suspend signal (a real-time signal) afterwards.
ThreadHandle* AttachCurrentThread();

// Releases the handle. A thread that still runs keeps running (it is detached).
void CloseThread(ThreadHandle* thread);

ThreadId GetThreadId(const ThreadHandle* thread);

// Adds one to the suspend count; when it was 0, stops the thread (by a signal that it
// handles by blocking) and returns once it has stopped. Returns the previous count, or
// -1 when the thread has finished or it is the calling thread.
int32_t SuspendThread(ThreadHandle* thread);

// Takes one from the suspend count; when it reaches 0 the thread runs on. Returns the
// previous count (0: it was not suspended, nothing changed).
int32_t ResumeThread(ThreadHandle* thread);

// True once the thread's entry function has returned (or the attached thread is gone).
bool HasThreadFinished(const ThreadHandle* thread);

// Waits up to milliseconds (kInfinite: no limit) for the thread to end; true when it
// has ended. A thread may not join itself (false).
bool JoinThread(ThreadHandle* thread, uint32_t milliseconds);

// Names the thread for debuggers; the platform keeps 15 characters.
constexpr size_t kMaxThreadNameLength = 15;
bool SetThreadName(ThreadHandle* thread, const char* name);
// Copies the platform's name of the thread (at most kMaxThreadNameLength + NUL).
bool GetThreadName(const ThreadHandle* thread, char* buffer, size_t size);
bool SetCurrentThreadName(const char* name);

// Bit i is processor i. Setting a mask with a bit outside the process's mask is refused.
bool SetThreadAffinity(ThreadHandle* thread, uint64_t mask);
bool GetThreadAffinity(const ThreadHandle* thread, uint64_t* mask);

// Priorities as the framework counts them: 0 normal, -1 below normal, -2 lowest,
// 1 and 2 above normal. Raising a priority needs privileges the process may lack;
// such a refusal is reported as false and changes nothing.
bool SetThreadPriority(ThreadHandle* thread, int32_t priority);
int32_t GetThreadPriority(const ThreadHandle* thread);

ThreadId GetCurrentThreadId();
// True while a thread of this process with that id exists. Ids are reused by the
// platform, so a true answer about a long-gone thread is possible.
bool IsThreadAlive(ThreadId id);

void YieldThread();
void SleepMilliseconds(uint32_t milliseconds);

} // namespace Platform
