#include "platform/process/spawn.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

extern char** environ;

namespace Platform {

int32_t SpawnProcess(const std::string& path, const std::vector<std::string>& argv, const std::string& folder,
                     int* error)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int result = 0;
    if (!folder.empty())
        result = posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    if (result == 0)
        result = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<char*> words;
    for (const std::string& word : argv)
        words.push_back(const_cast<char*>(word.c_str()));
    words.push_back(nullptr);
    pid_t pid = -1;
    if (result == 0)
        result = posix_spawn(&pid, path.c_str(), &actions, nullptr, words.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        if (error)
            *error = result;
        return -1;
    }
    if (error)
        *error = 0;
    return int32_t(pid);
}

struct ChildWaiter::Impl {
    std::thread myThread;
};

namespace {

int SpawnWaitForChild(int32_t pid)
{
    const long pidfd = ::syscall(SYS_pidfd_open, pid_t(pid), 0);
    if (pidfd >= 0) {
        pollfd entry{int(pidfd), POLLIN, 0};
        while (::poll(&entry, 1, -1) < 0 && errno == EINTR) {
        }
        ::close(int(pidfd));
    }
    int status = 0;
    while (::waitpid(pid_t(pid), &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

} // namespace

ChildWaiter::~ChildWaiter()
{
    if (myImpl) {
        if (myImpl->myThread.joinable())
            myImpl->myThread.join();
        delete myImpl;
    }
}

bool ChildWaiter::Start(int32_t pid, std::function<void(int)> onExit)
{
    if (myRunning || pid <= 0)
        return false;
    myImpl = new Impl;
    myRunning = true;
    myImpl->myThread = std::thread([pid, onExit = std::move(onExit)] {
        const int status = SpawnWaitForChild(pid);
        if (onExit)
            onExit(status);
    });
    return true;
}

InstanceLock::~InstanceLock()
{
    if (myFd >= 0)
        ::close(myFd);
}

InstanceLock::Result InstanceLock::Acquire(const std::string& path, uint32_t timeoutMilliseconds,
                                           uint32_t pollMilliseconds)
{
    if (myFd >= 0)
        return Result::Acquired;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return Result::AccessDenied;
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            myFd = fd;
            return Result::Acquired;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(fd);
            return Result::AccessDenied;
        }
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const int64_t elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (elapsed >= int64_t(timeoutMilliseconds)) {
            ::close(fd);
            return Result::TimedOut;
        }
        const int64_t left = int64_t(timeoutMilliseconds) - elapsed;
        const int64_t nap = left < int64_t(pollMilliseconds) ? left : int64_t(pollMilliseconds);
        timespec pause{time_t(nap / 1000), long(nap % 1000) * 1000000};
        nanosleep(&pause, nullptr);
    }
}

std::string InstanceLock::DefaultPath(const char* name)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = (runtime && *runtime) ? runtime : "";
    if (folder.empty()) {
        const char* temporary = std::getenv("TMPDIR");
        folder = (temporary && *temporary) ? temporary : "/tmp";
    }
    return folder + "/" + name;
}

} // namespace Platform
