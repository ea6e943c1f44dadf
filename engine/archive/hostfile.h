#pragma once
// Direct access to files on the host, for the archive reader, start-up videos and
// tools. Every operation answers success as a boolean; none raises or logs.
// Paths may use '\' or '/'.

#include "kestle/containers/bigarray.h"

#include <cstddef>
#include <cstdint>

namespace Platform::HostFileOS {
struct Search;
struct Status;
} // namespace Platform::HostFileOS

class HostFile {
public:
    enum Mode : uint32_t {
        kReadWriteExisting = 0,
        kReadOnly = 1,
        kReadWriteOpenOrCreate = 2,
        kReadWriteCreate = 3,    // truncates an existing file
        kReadWriteCreateNew = 4, // fails when the file exists
    };
    enum Origin : uint32_t { kFromCurrent = 0, kFromEnd = 1, kFromBeginning = 2 };
    using SearchHandle = Platform::HostFileOS::Search*;
    using Status = Platform::HostFileOS::Status;
    static constexpr size_t kRootPathSize = 1024;

    HostFile() = default;
    ~HostFile() { Close(); }
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;

    bool Open(const char* name, uint32_t mode);
    bool Close();
    bool IsOpen() const { return m_handle >= 0; }

    bool Read16(void* destination) { return Read(destination, 2); }
    bool Read32(void* destination) { return Read(destination, 4); }
    bool Read64(void* destination) { return Read(destination, 8); }
    bool Read(void* destination, size_t bytes);
    bool Write16(const void* source) { return Write(source, 2); }
    bool Write32(const void* source) { return Write(source, 4); }
    bool Write64(const void* source) { return Write(source, 8); }
    bool Write(const void* source, size_t bytes);
    // Formats into a 2048-byte scratch text (truncating) and writes it without the terminator.
    bool WriteFormatted(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // From the beginning, success means the position reached equals the offset;
    // otherwise it means the system call did not fail.
    bool Seek(int64_t offset, uint32_t origin);
    int64_t Tell() const;
    bool Flush();
    // Sizes the array to the whole file and reads it.
    bool ReadAll(BigArray<uint8_t>& bytes);

    // Tries the name, then the data root followed by the name.
    static bool Exists(const char* name);
    static bool CreateEmpty(const char* name);
    static bool Delete(const char* name);
    // An existing target is overwritten.
    static bool Copy(const char* existingName, const char* newName);
    static bool CreateDirectory(const char* path);
    // Creates the folder before every separator ('\' or '/'), ignoring failures;
    // the part after the last separator is not created. Always answers 1.
    static int CreatePath(const char* path);
    // Null when nothing matches. The name is truncated to fit and always terminated.
    static SearchHandle FindFirst(const char* pattern, char* name, size_t nameSize);
    static bool FindNext(SearchHandle search, char* name, size_t nameSize);
    // Ends a search from FindFirst (null is allowed).
    static void FindClose(SearchHandle search);
    // Drive letters have no meaning on this host: always false.
    static bool IsDriveDirectory(char letter);
    static bool GetStatus(const char* name, Status* status);
    // The data-root text (kRootPathSize bytes, empty at start) that Exists tries as a prefix.
    static char* GetRootPath();
    // The archive reader stores this value in its header; there is no time stamp to give.
    static uint32_t GetTimeStamp() { return 0; }

private:
    int32_t m_handle = -1;
};
