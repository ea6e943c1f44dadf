#include "platform/debug/process_self.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Platform {

bool IsDebuggerAttached() {
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof(buffer) - 1);
    close(fd);
    if (n <= 0)
        return false;
    buffer[n] = '\0';
    const char* p = std::strstr(buffer, "TracerPid:");
    if (p == nullptr)
        return false;
    return std::strtol(p + 10, nullptr, 10) != 0;
}

size_t GetProgramFilePath(char* buffer, size_t size) {
    if (buffer == nullptr || size < 2)
        return 0;
    const ssize_t n = readlink("/proc/self/exe", buffer, size - 1);
    if (n <= 0 || static_cast<size_t>(n) >= size - 1)
        return 0;
    buffer[n] = '\0';
    return static_cast<size_t>(n);
}

} // namespace Platform
