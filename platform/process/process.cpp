#include "platform/process/process.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

uint32_t GetCurrentPid()
{
    return static_cast<uint32_t>(getpid());
}

uint32_t GetCurrentUid()
{
    return static_cast<uint32_t>(getuid());
}

size_t GetExecutablePath(char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return 0;
    ssize_t n = readlink("/proc/self/exe", buffer, size - 1);
    if (n < 0) {
        buffer[0] = 0;
        return 0;
    }
    buffer[n] = 0;
    return static_cast<size_t>(n);
}

bool GetCurrentDirectoryPath(char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return false;
    if (!getcwd(buffer, size)) {
        buffer[0] = 0;
        return false;
    }
    return true;
}

const char* GetEnvironmentValue(const char* name)
{
    return getenv(name);
}

bool FileExists(const char* path)
{
    struct stat st;
    return path && stat(path, &st) == 0;
}

uint64_t GetUnixTime()
{
    return static_cast<uint64_t>(time(nullptr));
}

void FormatLocalCalendarTime(char* buffer, size_t size)
{
    char text[32] = {};
    time_t now = time(nullptr);
    if (!ctime_r(&now, text))
        text[0] = 0;
    snprintf(buffer, size, "%s", text);
}

size_t ReadCommandLineBytes(char** bytes)
{
    *bytes = nullptr;
    int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    size_t capacity = 4096, used = 0;
    char* data = static_cast<char*>(malloc(capacity));
    while (data) {
        if (used == capacity) {
            char* grown = static_cast<char*>(realloc(data, capacity * 2));
            if (!grown) {
                free(data);
                data = nullptr;
                break;
            }
            data = grown;
            capacity *= 2;
        }
        ssize_t n = read(fd, data + used, capacity - used);
        if (n <= 0)
            break;
        used += static_cast<size_t>(n);
    }
    close(fd);
    if (!data || used == 0) {
        free(data);
        return 0;
    }
    *bytes = data;
    return used;
}

void FreeCommandLineBytes(char* bytes)
{
    free(bytes);
}

} // namespace Platform
