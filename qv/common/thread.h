#pragma once
// The base of the library's worker threads. Start runs Run on a new thread through a
// trampoline that registers the thread (at most kMaxThreads at once), gives it an
// alternate signal stack and floating-point traps, and stores its id. The trampoline
// never touches the object after Run returns, so Run may delete its own object.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "qv/common/staticstring.h"

namespace Platform {
struct ThreadHandle;
}

namespace qv::common {

class Thread {
public:
    static constexpr int kMaxThreads = 256;
    static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

    Thread();
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // False when the platform refused the thread.
    bool Start();
    bool IsStarted() const { return myHandle != nullptr; }
    void RequestStop() { myStopRequested.store(true, std::memory_order_release); }
    bool IsStopRequested() const { return myStopRequested.load(std::memory_order_acquire); }
    // Requests a stop and waits up to 5000 ms; true when the thread ended.
    bool StopAndWait();
    // Waits for the thread's end (kInfinite: no limit); true when it ended.
    bool Join(uint32_t milliseconds = kInfinite);
    bool HasFinished() const;
    uint32_t GetThreadId() const { return myThreadId.load(std::memory_order_acquire); }
    // Names the calling thread; the object keeps up to 127 characters, the system 15.
    void SetName(const char* name);
    // For the thread itself, or once it can no longer rename itself.
    const char* GetName() const { return myName.GetBuffer(); }
    // The name as it is now, from any thread; cut to size - 1 characters.
    void CopyName(char* out, size_t size) const;

    // Number of library threads running now.
    static int GetRunningCount();

protected:
    virtual void Run() = 0;

private:
    static void Trampoline(void* argument);

    Platform::ThreadHandle* myHandle = nullptr;
    std::atomic<uint32_t> myThreadId{0};
    std::atomic<bool> myStopRequested{false};
    mutable std::mutex myNameLock;  // other threads read the name while it is renamed
    StaticString<128> myName;
};

} // namespace qv::common
