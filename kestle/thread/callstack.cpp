#include "kestle/thread/callstack.h"

#include "platform/debug/debug.h"
#include "platform/process/process.h"

#include <cstring>

namespace Kestle {

__attribute__((noinline)) void CallStack::Capture(const void* context) {
    std::memset(addresses, 0, sizeof addresses);
    count = 0;
    const uint32_t max = maxFrames < kMaxAddresses ? maxFrames : kMaxAddresses;
    count = Platform::CaptureStack(context, addresses, max, skipFrames);
}

uintptr_t GetModuleBase(void*, uintptr_t address) { return Platform::GetModuleBaseAddress(address); }

char* GetExecutableName(char* buffer, uint32_t length) {
    if (!buffer)
        return buffer;
    char path[4096];
    if (Platform::GetExecutablePath(path, sizeof path) == 0)
        path[0] = 0;
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    uint32_t i = 0;
    for (; i < length && name[i]; ++i)
        buffer[i] = name[i];
    buffer[i] = 0;
    return buffer;
}

void* GetModuleInstance() { return Platform::GetProgramModuleHandle(); }

} // namespace Kestle
