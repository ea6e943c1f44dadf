#pragma once
// File operations beside the disk operations: cutting an open file to a length and
// changing the working folder. Each gives 0 on success, else the system's error number.

#include "platform/file/diskops.h"

#include <cstdint>

namespace Platform::DiskOps {

int32_t Truncate(Handle handle, int64_t length);
int32_t SetWorkingDirectory(const char* path);

} // namespace Platform::DiskOps
