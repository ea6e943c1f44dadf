#include "kestle/thread/errorcodes.h"

#include <atomic>

namespace Kestle {

namespace {

constexpr const char* kErrorNames[] = {
    "Ok",          "BadParameter",   "OutOfRange",     "Overflow",       "Unsupported",
    "NotFound",    "DeviceNotFound", "FileNotFound",   "PathNotFound",   "Conflict",
    "LowLevelError", "Corrupted",    "Processing",     "AlreadyExist",   "AccessDenied",
    "DeviceFull",  "DeviceNotReady", "NotInitialized", "WrongVersion",   "OutOfMemory",
    "TimeOut",     "InputError",     "OutputError",    "OutOfMBufs",     "OutOfRequests",
    "OperationAborted", "SharingViolation", "Unknown",
};
static_assert(sizeof kErrorNames / sizeof kErrorNames[0] == 28);

// The single process-wide code of the built-in accessor. Threads share it; it is
// atomic only so that concurrent use is not undefined.
std::atomic<uint32_t> g_processErrorCode{0};

uint32_t BuiltInAccessor(uint32_t operation, uint32_t code) {
    if (operation == kErrorSet) {
        g_processErrorCode.store(code, std::memory_order_relaxed);
        return code;
    }
    return g_processErrorCode.load(std::memory_order_relaxed);
}

std::atomic<ErrorAccessor> g_accessor{BuiltInAccessor};

const char* NameOf(uint32_t code) { return code < 28 ? kErrorNames[code] : kErrorNames[27]; }

} // namespace

ErrorAccessor SetErrorAccessor(ErrorAccessor accessor) {
    return g_accessor.exchange(accessor != nullptr ? accessor : BuiltInAccessor, std::memory_order_acq_rel);
}

ErrorAccessor GetErrorAccessor() { return g_accessor.load(std::memory_order_acquire); }

void SetErrorCode(ErrorCode code) { GetErrorAccessor()(kErrorSet, static_cast<uint32_t>(code)); }

ErrorCode GetErrorCode() { return static_cast<ErrorCode>(GetErrorAccessor()(kErrorGet, 0)); }

const char* GetErrorName(int32_t code) {
    // The current code is named as it stands: a current code of 28 is not read again.
    if (code == kCurrentErrorCode)
        return NameOf(GetErrorAccessor()(kErrorGet, 0));
    if (code < 0)
        return kErrorNames[27];
    return NameOf(static_cast<uint32_t>(code));
}

} // namespace Kestle
