#pragma once
// Plain files and folders of the operating system, for the framework's disk device.
// Paths are the platform's own ("/" separated). Every call that fails records why in
// the calling thread's last file error.

#include <cstddef>
#include <cstdint>

namespace Platform {

enum class FileError : uint32_t {
    None = 0,
    NotFound,      // the file does not exist
    PathNotFound,  // a folder on the way does not exist
    AccessDenied,
    AlreadyExists,
    DeviceFull,
    NotEmpty,      // a folder to remove still holds entries
    IsDirectory,   // a file operation named a folder
    NotDirectory,  // a folder operation named a file
    TooManyOpen,
    BadParameter,
    IoError,
    Other,
};

FileError GetLastFileError();

using FileHandle = int32_t;
constexpr FileHandle kInvalidFile = -1;

// Open flags; Read and/or Write give the access.
enum FileOpenFlags : uint32_t {
    kFileRead = 0x01,
    kFileWrite = 0x02,
    kFileCreate = 0x04,    // create when missing
    kFileTruncate = 0x08,  // empty an existing file
    kFileExclusive = 0x10, // with kFileCreate: fail when it exists
    kFileAppend = 0x20,    // every write goes to the end
};

FileHandle OpenFile(const char* path, uint32_t flags);
bool CloseFile(FileHandle file);
// Bytes moved, or -1. A read at the end gives 0.
int64_t ReadFile(FileHandle file, void* buffer, size_t size);
int64_t WriteFile(FileHandle file, const void* buffer, size_t size);
// Reads or writes at a position without moving the file position.
int64_t ReadFileAt(FileHandle file, void* buffer, size_t size, uint64_t position);
int64_t WriteFileAt(FileHandle file, const void* buffer, size_t size, uint64_t position);

enum class SeekOrigin : uint32_t { Begin = 0, Current = 1, End = 2 };
// The new position, or -1.
int64_t SeekFile(FileHandle file, int64_t offset, SeekOrigin origin);
int64_t GetFileSize(FileHandle file);
bool SetFileSize(FileHandle file, uint64_t size);
bool FlushFile(FileHandle file);

// Times are seconds since 1970 (UTC).
struct FileInfo {
    uint64_t size;
    int64_t accessTime;
    int64_t modificationTime;
    int64_t changeTime; // status change; the platform keeps no creation time
    bool isDirectory;
    bool isReadOnly; // the owner may not write it
};

bool GetFileInfo(const char* path, FileInfo* info);
bool FileExists(const char* path);
bool SetFileReadOnly(const char* path, bool readOnly);
// Sets access and modification time to now.
bool TouchFile(const char* path);

bool DeleteFile(const char* path);
// Fails when the destination exists, as the framework's move and copy expect.
bool MoveFile(const char* source, const char* destination);
bool CopyFile(const char* source, const char* destination);
// One folder; its parent must exist.
bool CreateDirectory(const char* path);
// An empty folder.
bool RemoveDirectory(const char* path);

// Lists a folder's entries, "." and ".." included as the platform gives them.
struct DirectoryEntry {
    char name[256];
    bool isDirectory;
};
struct DirectoryList;
DirectoryList* OpenDirectory(const char* path);
// False at the end.
bool ReadDirectory(DirectoryList* list, DirectoryEntry* entry);
void CloseDirectory(DirectoryList* list);

} // namespace Platform
