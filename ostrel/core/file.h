#pragma once
// A thin synchronous file handle, and the enumeration of the ".dll" files of a folder.
// Every failing system call leaves 0xE0000017 with the system's error number as the
// calling thread's last error.

#include <cstdint>

namespace Ostrel {

class File {
public:
    // Paths of this many characters or more are refused.
    static constexpr uint32_t kMaxPath = 260;
    enum Mode : uint32_t {
        kCreate = 1,       // read and write, always a new empty file
        kRead = 2,         // read only, the file must exist
        kOpenOrCreate = 4, // read and write, opened or made
    };

    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open(const char* path, uint32_t mode, bool exclusive);
    uint32_t Read(void* buffer, uint32_t count);
    uint32_t Write(const void* buffer, uint32_t count);
    bool Seek(uint32_t offset);
    bool SeekToEnd();
    uint32_t GetSize();
    bool Truncate(uint32_t offset);
    bool Close();
    bool IsOpen() const { return m_handle != -1; }
    const char* GetPath() const { return m_path; }

    static bool Delete(const char* path);

private:
    int32_t m_handle = -1;
    char m_path[kMaxPath] = {};
};

struct DllSearch;

DllSearch* FindFirstDLL(const char* directory);
bool FindNextDLL(DllSearch* search);
void EndDLLSearch(DllSearch* search);
// The path of the current match ("<directory>/<name>"), none once exhausted.
const char* GetDLLPath(const DllSearch* search);

} // namespace Ostrel
