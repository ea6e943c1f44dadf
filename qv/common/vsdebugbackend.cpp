#include "qv/common/vsdebugbackend.h"

#include <atomic>
#include <cstdio>

#include "platform/debug/debug.h"

namespace qv::common {

namespace {

std::atomic<VsDebugBackend::CaptureHook> theCaptureHook{nullptr};

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

} // namespace

void VsDebugBackend::SetCaptureHook(CaptureHook hook)
{
    theCaptureHook.store(hook, std::memory_order_release);
}

const char* VsDebugBackend::LastThreeComponents(const char* path)
{
    if (!path)
        return "";
    const char* end = path;
    while (*end)
        ++end;
    int seen = 0;
    const char* first = nullptr;
    for (const char* p = end; p > path;) {
        --p;
        if (IsSeparator(*p)) {
            first = p + 1;
            if (++seen == 3)
                return first;
        }
    }
    return first ? first : path;
}

void VsDebugBackend::Log(int level, const char* file, int line, const char* message)
{
    char location[kLocationSize] = "";
    if (myLocation)
        snprintf(location, sizeof location, "%s (%d)", LastThreeComponents(file), line);
    WriteLine(level, "", nullptr, location, message);
}

int VsDebugBackend::FormatLine(char* out, size_t size, const char*, uint32_t, const char*, const char* location,
                               const char* message)
{
    return snprintf(out, size, "%s: %s\n", location, message);
}

void VsDebugBackend::Write(const char* line)
{
    QV_ASSERT(line != nullptr);
    if (CaptureHook hook = theCaptureHook.load(std::memory_order_acquire))
        hook(line);
    else
        Platform::WriteDebugText(line);
}

} // namespace qv::common
