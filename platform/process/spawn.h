#pragma once
// Starting another program, waiting for it on a thread of our own, and holding a
// single-instance lock.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Platform {

// Starts path with argv as given (argv[0] included) in folder, with this process's
// environment; no descriptor above 2 reaches the child. The child's id, or -1 with
// *error set to the errno of the failure.
int32_t SpawnProcess(const std::string& path, const std::vector<std::string>& argv, const std::string& folder,
                     int* error);

// One waiter thread blocked on the child (a pidfd, else waitpid) that reaps it and then
// calls onExit with its exit status once, on the waiter's thread. The destructor joins.
class ChildWaiter {
public:
    ChildWaiter() = default;
    ~ChildWaiter();
    ChildWaiter(const ChildWaiter&) = delete;
    ChildWaiter& operator=(const ChildWaiter&) = delete;

    // False when a wait is already running or the thread cannot start.
    bool Start(int32_t pid, std::function<void(int status)> onExit);
    bool IsRunning() const { return myRunning; }

    struct Impl;

private:
    Impl* myImpl = nullptr;
    bool myRunning = false;
};

// An advisory lock on a file that the kernel drops when the process ends. The file is
// opened close-on-exec, so a started program never inherits it.
class InstanceLock {
public:
    enum class Result { Acquired, TimedOut, AccessDenied };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Tries every pollMilliseconds for at most timeoutMilliseconds.
    Result Acquire(const std::string& path, uint32_t timeoutMilliseconds, uint32_t pollMilliseconds);

    // "$XDG_RUNTIME_DIR/<name>", else the temporary folder's.
    static std::string DefaultPath(const char* name);

private:
    int myFd = -1;
};

} // namespace Platform
