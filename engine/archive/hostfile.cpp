#include "engine/archive/hostfile.h"

#include "platform/hostfile/hostfileos.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

char g_rootPath[HostFile::kRootPathSize] = {};

// Longest folder prefix CreatePath makes.
constexpr size_t kMaxPathPrefix = 1023;
constexpr size_t kScratchText = 2048;

} // namespace

bool HostFile::Open(const char* name, uint32_t mode) {
    Close();
    m_handle = Platform::HostFileOS::Open(name, mode);
    return m_handle >= 0;
}

bool HostFile::Close() {
    if (m_handle < 0)
        return true;
    const bool ok = Platform::HostFileOS::Close(m_handle);
    m_handle = -1;
    return ok;
}

bool HostFile::Read(void* destination, size_t bytes) {
    return m_handle >= 0 && Platform::HostFileOS::ReadExact(m_handle, destination, bytes);
}

bool HostFile::Write(const void* source, size_t bytes) {
    return m_handle >= 0 && Platform::HostFileOS::WriteExact(m_handle, source, bytes);
}

bool HostFile::WriteFormatted(const char* format, ...) {
    char text[kScratchText];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0)
        return false;
    return Write(text, std::strlen(text));
}

bool HostFile::Seek(int64_t offset, uint32_t origin) {
    if (m_handle < 0 || origin > kFromBeginning)
        return false;
    const int64_t position = Platform::HostFileOS::Seek(m_handle, offset, origin);
    if (position == -1)
        return false;
    return origin != kFromBeginning || position == offset;
}

int64_t HostFile::Tell() const { return m_handle < 0 ? -1 : Platform::HostFileOS::Seek(m_handle, 0, kFromCurrent); }

bool HostFile::Flush() { return m_handle >= 0 && Platform::HostFileOS::Flush(m_handle); }

bool HostFile::ReadAll(BigArray<uint8_t>& bytes) {
    if (!Seek(0, kFromEnd))
        return false;
    const int64_t size = Tell();
    if (size < 0 || !Seek(0, kFromBeginning))
        return false;
    // The array's count is 32 bits.
    if (uint64_t(size) > 0xFFFFFFFFu)
        return false;
    const uint32_t count = uint32_t(size);
    if (!bytes.Reserve(count))
        return false;
    if (!Read(bytes.GetData(), count))
        return false;
    bytes.ForceSize(count);
    return true;
}

bool HostFile::Exists(const char* name) {
    HostFile file;
    if (file.Open(name, kReadOnly))
        return true;
    if (g_rootPath[0] == '\0' || !name)
        return false;
    char joined[kRootPathSize * 2];
    if (std::snprintf(joined, sizeof joined, "%s%s", g_rootPath, name) >= int(sizeof joined))
        return false;
    return file.Open(joined, kReadOnly);
}

bool HostFile::CreateEmpty(const char* name) {
    HostFile file;
    return file.Open(name, kReadWriteCreate) && file.Close();
}

bool HostFile::Delete(const char* name) { return Platform::HostFileOS::Delete(name); }

bool HostFile::Copy(const char* existingName, const char* newName) {
    return Platform::HostFileOS::Copy(existingName, newName);
}

bool HostFile::CreateDirectory(const char* path) { return Platform::HostFileOS::CreateDirectory(path); }

int HostFile::CreatePath(const char* path) {
    if (!path)
        return 1;
    char prefix[kMaxPathPrefix + 1];
    for (size_t i = 0; path[i] != '\0'; ++i) {
        if (path[i] != '\\' && path[i] != '/')
            continue;
        if (i == 0 || i > kMaxPathPrefix)
            continue; // the root, or a prefix too long to name
        std::memcpy(prefix, path, i);
        prefix[i] = '\0';
        Platform::HostFileOS::CreateDirectory(prefix);
    }
    return 1;
}

HostFile::SearchHandle HostFile::FindFirst(const char* pattern, char* name, size_t nameSize) {
    return Platform::HostFileOS::FindFirst(pattern, name, nameSize);
}

bool HostFile::FindNext(SearchHandle search, char* name, size_t nameSize) {
    return Platform::HostFileOS::FindNext(search, name, nameSize);
}

void HostFile::FindClose(SearchHandle search) { Platform::HostFileOS::FindClose(search); }

bool HostFile::IsDriveDirectory(char) { return false; }

bool HostFile::GetStatus(const char* name, Status* status) { return Platform::HostFileOS::GetStatus(name, status); }

char* HostFile::GetRootPath() { return g_rootPath; }
