#pragma once
// File devices: objects that own a set of root names (path prefixes) and a
// capability mask and perform the file operations below those roots, and the open
// files they hand out. Every operation reports its outcome as a framework error code
// and returns false, -1 or null on failure; a device also keeps the last code it
// reported (its pending error) and tells its error callback.

#include "kestle/thread/criticalsection.h"
#include "kestle/thread/errorcodes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Platform::DiskOps {
enum class NativeError : uint32_t;
}

namespace Kestle {

class Allocator;
class Device;
class DirectoryIterator;
class FileSystem;
class Path;

// Open-mode, capability and attribute bits (one 8-bit space).
enum FileMode : uint32_t {
    kModeRead = 0x01,       // R
    kModeWrite = 0x02,      // W
    kModeCreate = 0x04,     // C: truncate or make the file
    kModeB = 0x08,          // B: carried by the cross-device copy and buffered streams
    kModeAppend = 0x10,     // A: with create, keep the content; position at the end
    kModeRandom = 0x20,     // O: seek, tell and size allowed
    kModeShared = 0x40,     // S: other openers may read, write and delete
    kModeD = 0x80,          // D: a second write bit
    kModeAll = 0xFF,
};

// Native attributes of a writable file (and of every pipe name) and of a read-only one.
constexpr uint32_t kAttributesWritable = 0xFF;
constexpr uint32_t kAttributesReadOnly = 0xFF & ~(kModeWrite | kModeAppend | kModeD); // 109

// Writes the letters of the set bits ("RWCBAOSD" order) and a NUL into text (at
// least nine bytes); returns the number of letters.
uint32_t ModeToText(uint32_t mode, char* text);

// Native failure to framework code: the disk device's table and the asynchronous
// device's (low-level failures kept apart, anything unknown Unsupported).
ErrorCode TranslateNativeError(Platform::DiskOps::NativeError error);
ErrorCode TranslateAsynchNativeError(Platform::DiskOps::NativeError error);

// An open file. A file object is used by one thread at a time.
class File {
public:
    File(Device* device, uint32_t mode);
    virtual ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Refused (Unsupported) without R; a null buffer with a non-zero size is
    // BadParameter; a zero size succeeds without reading.
    bool Read(void* buffer, uint32_t size, uint32_t* count);
    // Refused without W; a null buffer is BadParameter whatever the size.
    bool Write(const void* buffer, uint32_t size, uint32_t* count);
    // Bytes from the position to the end; needs R.
    bool GetRemaining(uint64_t* remaining);
    // Both need O (random access). The all-ones position means the end.
    bool SeekTo(uint64_t position);
    bool Tell(uint64_t* position);
    // 0 without O (no code is reported).
    uint64_t GetSize();
    bool IsAtEnd();

    Device* GetDevice() const { return m_device; }
    uint32_t GetMode() const { return m_mode; }
    uint64_t GetBytesRead() const { return m_bytesRead; }
    uint64_t GetBytesWritten() const { return m_bytesWritten; }

    static constexpr uint64_t kEndPosition = ~uint64_t(0);

    // The device's open-file list.
    File* m_next = nullptr;
    File* m_previous = nullptr;

protected:
    virtual bool RawRead(void* buffer, uint32_t size, uint32_t* count) = 0;
    virtual bool RawWrite(const void* buffer, uint32_t size, uint32_t* count) = 0;
    virtual bool RawGetRemaining(uint64_t* remaining) = 0;
    virtual bool RawSeek(uint64_t position) = 0;
    virtual bool RawTell(uint64_t* position) = 0;
    virtual uint64_t RawGetSize() = 0;
    virtual bool RawIsAtEnd() = 0;

    uint64_t m_bytesRead = 0;
    uint64_t m_bytesWritten = 0;
    Device* m_device;
    uint32_t m_mode;
};

// What the file system's error callback hands to its device-error listeners.
struct DeviceErrorRecord {
    Device* device;
    File* file; // null when no file was involved
    ErrorCode code;
};

class Device {
public:
    using ErrorCallback = void (*)(void* context, Device* device, File* file, ErrorCode code);
    static constexpr size_t kRootsSize = 128;
    static const char kTypeDevice[]; // "Device"

    Device(const char* typeName, uint32_t capabilities, const char* displayName, Allocator* allocator = nullptr);
    virtual ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    virtual bool NativeAttributes(const char* nativeName, uint32_t unused, uint32_t* attributes) = 0;
    // The n-th open file, null past the end.
    virtual File* GetOpenFile(uint32_t n);
    virtual uint32_t GetDeviceId() = 0;
    // The base answers Unsupported to every operation from here to OpenDirectory.
    virtual bool GetAttributes(Path* path, uint32_t* attributes);
    virtual bool SetAttributes(Path* path, uint32_t attributes);
    virtual bool Exists(Path* path);
    virtual bool IsDirectory(Path* path);
    virtual bool IsFile(Path* path);
    virtual bool CreateEmptyFile(Path* path);
    virtual bool CreateDirectory(Path* path);
    virtual int32_t GetAccessTime(Path* path);
    virtual int32_t GetCreationTime(Path* path);
    virtual int32_t GetModificationTime(Path* path);
    virtual bool Touch(Path* path);
    virtual bool Delete(Path* path);
    virtual bool Copy(Path* source, Path* destination);
    virtual bool Move(Path* source, Path* destination);
    virtual DirectoryIterator* OpenDirectory(Path* path, const char* filter);
    virtual void CloseDirectory(DirectoryIterator* iterator);
    virtual File* Open(const char* nativeName, uint32_t rootLength, uint32_t mode) = 0;
    virtual void Close(File* file) = 0;

    // Replaces the roots by a list of NUL-terminated texts ended by an empty text;
    // refused (Overflow, roots unchanged) when it does not fit the 128 bytes, or when
    // it holds no root at all (BadParameter).
    bool SetRoots(const char* list);
    // Removes one root; refused (Conflict) when it is the last, NotFound when absent.
    bool RemoveRoot(const char* name);
    // The root list as stored (consecutive texts, then an empty one) and its size in
    // bytes including the closing NUL.
    const char* GetRoots() const { return m_roots; }
    size_t GetRootsSize() const;
    uint32_t GetRootCount() const { return m_rootCount; }
    // The length of the first root that matches the text's beginning, or -1.
    int32_t MatchRoot(const char* text) const;

    const char* GetTypeName() const { return m_typeName; }
    uint32_t GetCapabilities() const { return m_capabilities; }
    const char* GetDisplayName() const { return m_displayName; }
    bool IsCaseSensitive() const { return m_caseSensitive != 0; }
    char GetSeparator() const { return m_separator; }
    // Rewrites every '/' or '\' that differs from the separator (none without one).
    void RewriteSeparators(char* text) const;
    ErrorCode GetPendingError() const { return m_pendingError.load(std::memory_order_relaxed); }
    uint64_t GetBytesRead() const { return m_bytesRead; }
    uint64_t GetBytesWritten() const { return m_bytesWritten; }
    void AddTotals(uint64_t read, uint64_t written);
    Allocator* GetAllocator() const { return m_allocator; }
    FileSystem* GetFileSystem() const { return m_fileSystem; }

    void SetErrorCallback(ErrorCallback callback, void* context);
    // Stores the code as pending, sets it as the framework error code and tells the
    // error callback.
    void ReportError(ErrorCode code, File* file = nullptr);
    // After a successful operation: a pending error is cleared (Ok, callback with
    // code 0); otherwise the framework error code is only set to Ok.
    void ClearError(File* file = nullptr);

    // The file system's device list.
    Device* m_next = nullptr;
    Device* m_previous = nullptr;

protected:
    // Open-file list bookkeeping under the device lock.
    void LinkFile(File* file);
    void UnlinkFile(File* file);
    // Registers with the file system (derived constructors call it last) and
    // unregisters (their destructors call it first).
    bool RegisterWith(FileSystem* fileSystem);
    void UnregisterFromFileSystem();

    const char* m_typeName;
    uint32_t m_capabilities;
    const char* m_displayName;
    char m_roots[kRootsSize] = {};
    uint32_t m_rootCount = 0;
    uint64_t m_bytesRead = 0;
    uint64_t m_bytesWritten = 0;
    ErrorCallback m_errorCallback = nullptr;
    void* m_errorContext = nullptr;
    uint8_t m_caseSensitive = 0;
    char m_separator = 0;
    std::atomic<ErrorCode> m_pendingError{ErrorCode::Ok};
    File* m_filesHead = nullptr;
    File* m_filesTail = nullptr;
    CriticalSection m_lock;
    Allocator* m_allocator;
    FileSystem* m_fileSystem = nullptr;
    bool m_registered = false;

    friend class FileSystem;
};

} // namespace Kestle
