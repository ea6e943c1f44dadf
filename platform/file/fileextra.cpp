#include "platform/file/fileextra.h"

#include <unistd.h>

#include <cerrno>

namespace Platform::DiskOps {

int32_t Truncate(Handle handle, int64_t length) {
    if (length < 0)
        return EINVAL;
    while (::ftruncate(handle, static_cast<off_t>(length)) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

int32_t SetWorkingDirectory(const char* path) {
    if (path == nullptr)
        return EINVAL;
    return ::chdir(path) == 0 ? 0 : errno;
}

} // namespace Platform::DiskOps
