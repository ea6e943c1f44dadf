#include "platform/vm/maps.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Platform::Vm {

namespace {

// Parses one "start-end perms ..." line; false when it is not one.
bool ParseLine(const char* line, MappedRegion* out) {
    unsigned long long start = 0;
    unsigned long long end = 0;
    char perms[5] = {};
    if (std::sscanf(line, "%llx-%llx %4s", &start, &end, perms) != 3)
        return false;
    out->start = static_cast<uintptr_t>(start);
    out->end = static_cast<uintptr_t>(end);
    out->readable = perms[0] == 'r';
    out->writable = perms[1] == 'w';
    out->executable = perms[2] == 'x';
    return true;
}

} // namespace

bool QueryMappedRegion(const void* address, MappedRegion* out) {
    if (out == nullptr)
        return false;
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Read the map in pieces and parse it line by line without allocating.
    char buffer[8192];
    size_t used = 0;
    bool found = false;
    for (;;) {
        const ssize_t n = read(fd, buffer + used, sizeof(buffer) - 1 - used);
        if (n <= 0)
            break;
        used += static_cast<size_t>(n);
        buffer[used] = '\0';
        char* line = buffer;
        char* nl;
        while ((nl = std::strchr(line, '\n')) != nullptr) {
            *nl = '\0';
            MappedRegion region;
            if (ParseLine(line, &region) && a >= region.start && a < region.end) {
                *out = region;
                found = true;
                break;
            }
            line = nl + 1;
        }
        if (found)
            break;
        used = static_cast<size_t>(buffer + used - line);
        std::memmove(buffer, line, used);
        if (used == sizeof(buffer) - 1)
            used = 0; // a line longer than the buffer: drop it
    }
    close(fd);
    return found;
}

} // namespace Platform::Vm
