#pragma once
// Native file and folder operations for the framework's disk device, with the
// failure kinds its error translation needs (a missing parent told apart from a
// missing file, busy, too long, device not ready, low-level I/O). Paths are the
// platform's own ("/" separated). Every call that fails records its kind in the
// calling thread's last disk error; every call that succeeds clears it.

#include <cstddef>
#include <cstdint>

namespace Platform::DiskOps {

enum class NativeError : uint32_t {
    None = 0,
    FileNotFound,     // the object does not exist
    PathNotFound,     // a folder on the way is missing or is no folder
    AccessDenied,     // permission, read-only file system
    AlreadyExists,
    DeviceFull,       // no space, quota
    SharingViolation, // busy, text file busy
    Overflow,         // name too long, value overflow, too many open files
    DeviceNotReady,   // no such device or medium
    LowLevel,         // I/O error, corrupted file system
    NotEmpty,         // a folder to remove still holds entries
    InvalidArgument,
    Other,
};

NativeError GetLastError();
void SetLastError(NativeError error);
// The platform's own number of the last failure (0 after a success), for messages.
int32_t GetLastErrorNumber();

using Handle = int32_t;
constexpr Handle kInvalidHandle = -1;

enum Access : uint32_t { kAccessNone = 0, kAccessRead = 1, kAccessWrite = 2 };
enum Disposition : uint32_t {
    kOpenExisting = 0, // fail when missing
    kOpenAlways = 1,   // make when missing, keep the content
    kCreateAlways = 2, // make when missing, truncate otherwise
};
enum AccessHint : uint32_t { kHintNone = 0, kHintSequential = 1, kHintRandom = 2 };

// A folder named as the file fails with AccessDenied.
Handle Open(const char* path, uint32_t access, uint32_t disposition, uint32_t hint);
bool Close(Handle handle);
// Loops over interruptions and short transfers; -1 on failure; a read at the end
// gives 0.
int64_t Read(Handle handle, void* buffer, size_t size);
int64_t Write(Handle handle, const void* buffer, size_t size);
enum SeekOrigin : uint32_t { kSeekBegin = 0, kSeekCurrent = 1, kSeekEnd = 2 };
// The new position, or -1.
int64_t Seek(Handle handle, int64_t offset, uint32_t origin);
int64_t GetSize(Handle handle);

struct Attributes {
    bool isDirectory;
    bool isReadOnly; // no write bit at all (user, group and other clear)
};
bool GetAttributes(const char* path, Attributes* attributes);
// Clears all write bits, or sets them (user, group and other).
bool SetReadOnly(const char* path, bool readOnly);

// Seconds since 1970 (UTC); creation is the birth time where the file system keeps
// one, else the status-change time.
struct Times {
    int64_t access;
    int64_t creation;
    int64_t modification;
};
bool GetTimes(const char* path, Times* times);
// Access and modification time set to now.
bool Touch(const char* path);

// Makes an empty file, truncating an existing one.
bool CreateEmptyFile(const char* path);
bool DeleteFile(const char* path);
// One folder; its parent must exist.
bool CreateDirectory(const char* path);
// An empty folder.
bool RemoveDirectory(const char* path);
// Neither replaces an existing destination (AlreadyExists). A copy keeps the mode
// bits; a failed copy leaves no destination behind.
bool CopyFile(const char* source, const char* destination);
bool MoveFile(const char* source, const char* destination);

// A folder listing; every entry the system gives, "." and ".." included.
struct Directory;
Directory* OpenDirectory(const char* path);
// False at the end (error None) or on failure.
bool ReadDirectory(Directory* directory, char* name, size_t nameSize, bool* isDirectory);
void CloseDirectory(Directory* directory);

// The current working folder; false when it does not fit.
bool GetWorkingDirectory(char* buffer, size_t size);

} // namespace Platform::DiskOps
