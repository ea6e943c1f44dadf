#pragma once
// Framework error codes. A framework operation that fails returns false, -1 or null
// and leaves its code behind, set and read through the one process-wide error
// accessor: built in, it keeps a single code for the process; once the framework has
// started, the per-thread accessor keeps each thread's own last code.

#include <cstdint>

namespace Kestle {

enum class ErrorCode : uint32_t {
    Ok = 0,
    BadParameter = 1,
    OutOfRange = 2,
    Overflow = 3,
    Unsupported = 4,
    NotFound = 5,
    DeviceNotFound = 6,
    FileNotFound = 7,
    PathNotFound = 8,
    Conflict = 9,
    LowLevelError = 10,
    Corrupted = 11,
    Processing = 12,
    AlreadyExist = 13,
    AccessDenied = 14,
    DeviceFull = 15,
    DeviceNotReady = 16,
    NotInitialized = 17,
    WrongVersion = 18,
    OutOfMemory = 19,
    TimeOut = 20,
    InputError = 21,
    OutputError = 22,
    OutOfMBufs = 23,
    OutOfRequests = 24,
    OperationAborted = 25,
    SharingViolation = 26,
    Unknown = 27,
};

// GetErrorName of this value names the current code.
constexpr int32_t kCurrentErrorCode = 28;

// Operation 0 sets the current code to code (the result is unused); operation 1
// returns the current code.
enum ErrorAccessorOperation : uint32_t { kErrorSet = 0, kErrorGet = 1 };
using ErrorAccessor = uint32_t (*)(uint32_t operation, uint32_t code);

// Installs an accessor and returns the one it replaces; null restores the built-in one.
ErrorAccessor SetErrorAccessor(ErrorAccessor accessor);
ErrorAccessor GetErrorAccessor();

void SetErrorCode(ErrorCode code);
ErrorCode GetErrorCode();

// The code's name; kCurrentErrorCode names the current code; anything outside 0-27
// is "Unknown".
const char* GetErrorName(int32_t code);

} // namespace Kestle
