#pragma once
// The calling thread's last error: low-level operations that return only a boolean leave
// their reason here (a code and an extra word, such as the system's own error number).

#include <cstdint>

namespace Ostrel {

class SystemError {
public:
    // Codes of facility 0: 0xE0000000 + n.
    static constexpr uint32_t kInsufficientMemory = 0xE0000000;
    static constexpr uint32_t kSystemCallFailed = 0xE0000002;
    static constexpr uint32_t kIndexOutOfBound = 0xE0000003;
    static constexpr uint32_t kNotFound = 0xE0000006;
    static constexpr uint32_t kNotFoundWarning = 0xA0000006;
    static constexpr uint32_t kNotInitialized = 0xE0000008;
    static constexpr uint32_t kTimeout = 0xE000000C;
    static constexpr uint32_t kInvalidOperation = 0xE000000E;
    static constexpr uint32_t kMultipleInstances = 0xE000000F;
    static constexpr uint32_t kInvalidParameter = 0xE0000016;
    static constexpr uint32_t kIoError = 0xE0000017;
    static constexpr uint32_t kExtractionOverflow = 0xE0000019;
    static constexpr uint32_t kInvalidWait = 0xE000001A;

    // file and line are accepted and not used.
    static void SignalError(const char* file, int line, uint32_t code, uint32_t extra);
    static void Reset() { SignalError(nullptr, 0, 0, 0); }
    static uint32_t GetLastErrorCode();
    static uint32_t GetLastErrorExtra();
};

} // namespace Ostrel
