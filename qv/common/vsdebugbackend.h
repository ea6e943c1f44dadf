#pragma once
// Sends log lines to the platform's debugger channel: no time stamp, thread or level,
// the last three components of the source path, the line number, the message and a
// line feed.

#include "qv/common/logger.h"

namespace qv::common {

class VsDebugBackend : public LoggerBackend {
public:
    VsDebugBackend() : LoggerBackend(false) {}

    void Log(int level, const char* file, int line, const char* message) override;
    void Flush() override {}
    void Write(const char* line) override;
    int FormatLine(char* out, size_t size, const char* stamp, uint32_t threadId, const char* levelName,
                   const char* location, const char* message) override;

    // Test seam: lines go to the hook instead of the debugger channel (null restores it).
    using CaptureHook = void (*)(const char* line);
    static void SetCaptureHook(CaptureHook hook);

    // Everything after the third separator from the end, after the first when there are
    // fewer, or the whole path when there is none ("" for null).
    static const char* LastThreeComponents(const char* path);
};

} // namespace qv::common
