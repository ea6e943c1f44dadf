#include "platform/process/singleinstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace Platform {

namespace {
// Raised priority: the nice value a high-priority game asks for.
constexpr int kRaisedNice = -5;

bool BuildLockPath(const char* name, bool runtimeFolder, char* buffer, uint32_t size) {
    const char* runtime = runtimeFolder ? std::getenv("XDG_RUNTIME_DIR") : nullptr;
    int n;
    if (runtime != nullptr && runtime[0] == '/')
        n = std::snprintf(buffer, size, "%s/%s.lock", runtime, name);
    else
        n = std::snprintf(buffer, size, "/tmp/%s-%u.lock", name, unsigned(getuid()));
    if (n < 0 || uint32_t(n) >= size) {
        buffer[0] = 0;
        return false;
    }
    return true;
}

// O_NOFOLLOW: a link planted under the name in a shared folder is not followed.
int OpenLockFile(const char* path) { return open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600); }

} // namespace

bool GetSingleInstancePath(const char* name, char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0 || name == nullptr)
        return false;
    return BuildLockPath(name, true, buffer, size);
}

SingleInstance AcquireSingleInstance(const char* name) {
    char path[4096];
    if (!GetSingleInstancePath(name, path, sizeof path))
        return SingleInstance::kFailed;
    int fd = OpenLockFile(path);
    // A runtime folder that is named but missing: the per-user file in /tmp, as every
    // copy started the same way would choose.
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR) && BuildLockPath(name, false, path, sizeof path))
        fd = OpenLockFile(path);
    if (fd < 0)
        return SingleInstance::kFailed;
    int result;
    do {
        result = flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const bool held = errno == EWOULDBLOCK;
        close(fd);
        return held ? SingleInstance::kAlreadyRunning : SingleInstance::kFailed;
    }
    // The descriptor stays open for the life of the process: the lock goes with it.
    return SingleInstance::kAcquired;
}

bool SetCurrentDirectoryPath(const char* path) { return path != nullptr && path[0] != 0 && chdir(path) == 0; }

bool RaiseProcessPriority() { return setpriority(PRIO_PROCESS, 0, kRaisedNice) == 0; }

} // namespace Platform
