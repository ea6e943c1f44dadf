#pragma once
// The host operating system's file calls behind HostFile. Paths may use '\' or
// '/'; both name the same separator here.

#include <cstddef>
#include <cstdint>

namespace Platform::HostFileOS {

using Handle = int32_t;
constexpr Handle kInvalidHandle = -1;

// Modes: 0 read/write existing, 1 read-only existing, 2 read/write opened or
// created, 3 read/write created anew, 4 read/write created only when missing.
// Any other mode fails.
Handle Open(const char* path, uint32_t mode);
bool Close(Handle handle);
// True only when every byte was transferred.
bool ReadExact(Handle handle, void* buffer, size_t size);
bool WriteExact(Handle handle, const void* buffer, size_t size);
// Origins: 0 current, 1 end, 2 beginning. The new position, or -1.
int64_t Seek(Handle handle, int64_t offset, uint32_t origin);
bool Flush(Handle handle);

bool Delete(const char* path);
// Replaces an existing destination.
bool Copy(const char* source, const char* destination);
bool CreateDirectory(const char* path);

struct Status {
    uint64_t size;
    int64_t accessTime, modificationTime, changeTime; // seconds since 1970, UTC
    uint32_t mode;                                    // permission bits
    bool isDirectory;
    bool isRegular;
};
bool GetStatus(const char* path, Status* status);

// A folder search over a pattern such as "data\*.forge" (wildcards in the last
// component only). The name is truncated to fit and always terminated.
struct Search;
Search* FindFirst(const char* pattern, char* name, size_t nameSize);
bool FindNext(Search* search, char* name, size_t nameSize);
void FindClose(Search* search);

} // namespace Platform::HostFileOS
