#include "ostrel/core/file.h"

#include "ostrel/core/memorymanager.h"
#include "ostrel/core/string.h"
#include "ostrel/core/systemerror.h"

#include "platform/file/diskops.h"
#include "platform/file/fileextra.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace Ostrel {

namespace DiskOps = ::Platform::DiskOps;

namespace {

constexpr int kSearchLine = 411;
constexpr int kPathLine = 420;

void SignalIoError(int32_t number) {
    SystemError::SignalError(nullptr, 0, SystemError::kIoError, static_cast<uint32_t>(number));
}

void SignalLastIoError() { SignalIoError(DiskOps::GetLastErrorNumber()); }

// Copies a path into room for kMaxPath characters with '/' for '\'; false (and the
// error recorded) when it is too long.
bool CopyPath(const char* path, char* out) {
    if (path == nullptr) {
        SignalIoError(EINVAL);
        return false;
    }
    const size_t length = std::strlen(path);
    if (length >= File::kMaxPath) {
        SignalIoError(ENAMETOOLONG);
        return false;
    }
    for (size_t i = 0; i <= length; ++i)
        out[i] = path[i] == '\\' ? '/' : path[i];
    return true;
}

} // namespace

File::~File() { Close(); }

bool File::Open(const char* path, uint32_t mode, bool) {
    char copy[kMaxPath];
    if (!CopyPath(path, copy))
        return false;
    // Linux has no share modes; the exclusive flag has nothing to select.
    uint32_t access;
    uint32_t disposition;
    if (mode & kCreate) {
        access = DiskOps::kAccessRead | DiskOps::kAccessWrite;
        disposition = DiskOps::kCreateAlways;
    } else if (mode & kRead) {
        access = DiskOps::kAccessRead;
        disposition = DiskOps::kOpenExisting;
    } else if (mode & kOpenOrCreate) {
        access = DiskOps::kAccessRead | DiskOps::kAccessWrite;
        disposition = DiskOps::kOpenAlways;
    } else {
        SignalIoError(EINVAL);
        return false;
    }
    Close();
    const DiskOps::Handle handle = DiskOps::Open(copy, access, disposition, DiskOps::kHintNone);
    if (handle == DiskOps::kInvalidHandle) {
        SignalLastIoError();
        return false;
    }
    m_handle = handle;
    std::memcpy(m_path, copy, sizeof m_path);
    if (DiskOps::Seek(m_handle, 0, DiskOps::kSeekBegin) < 0) {
        SignalLastIoError();
        return false;
    }
    return true;
}

uint32_t File::Read(void* buffer, uint32_t count) {
    const int64_t n = DiskOps::Read(m_handle, buffer, count);
    if (n < 0) {
        SignalLastIoError();
        return 0;
    }
    return static_cast<uint32_t>(n);
}

uint32_t File::Write(const void* buffer, uint32_t count) {
    const int64_t n = DiskOps::Write(m_handle, buffer, count);
    if (n < 0) {
        SignalLastIoError();
        return 0;
    }
    return static_cast<uint32_t>(n);
}

bool File::Seek(uint32_t offset) {
    if (DiskOps::Seek(m_handle, offset, DiskOps::kSeekBegin) < 0) {
        SignalLastIoError();
        return false;
    }
    return true;
}

bool File::SeekToEnd() {
    if (DiskOps::Seek(m_handle, 0, DiskOps::kSeekEnd) < 0) {
        SignalLastIoError();
        return false;
    }
    return true;
}

uint32_t File::GetSize() {
    const int64_t size = DiskOps::GetSize(m_handle);
    if (size < 0) {
        SignalLastIoError();
        return 0;
    }
    return static_cast<uint32_t>(size);
}

bool File::Truncate(uint32_t offset) {
    if (!Seek(offset))
        return false;
    const int32_t error = DiskOps::Truncate(m_handle, offset);
    if (error != 0) {
        SignalIoError(error);
        return false;
    }
    return true;
}

bool File::Close() {
    if (m_handle == -1)
        return true;
    const DiskOps::Handle handle = m_handle;
    m_handle = -1;
    if (!DiskOps::Close(handle)) {
        SignalLastIoError();
        return false;
    }
    return true;
}

bool File::Delete(const char* path) {
    char copy[kMaxPath];
    if (!CopyPath(path, copy))
        return false;
    if (!DiskOps::DeleteFile(copy)) {
        SignalLastIoError();
        return false;
    }
    return true;
}

struct DllSearch {
    DiskOps::Directory* directory;
    const char* path;     // not owned
    char* currentPath;    // owned; none once exhausted
};

namespace {

bool EndsWithDll(const char* name) {
    const size_t length = std::strlen(name);
    return length > 4 && std::strcmp(name + length - 4, ".dll") == 0;
}

// Moves to the next ".dll" file; false (no current path) at the end.
bool Advance(DllSearch* search) {
    String::FreeBlock(search->currentPath);
    search->currentPath = nullptr;
    char name[512];
    bool isDirectory = false;
    while (DiskOps::ReadDirectory(search->directory, name, sizeof name, &isDirectory)) {
        if (isDirectory || !EndsWithDll(name))
            continue;
        const size_t length = std::strlen(search->path) + 1 + std::strlen(name);
        auto* path = static_cast<char*>(String::AllocateBlock(static_cast<uint32_t>(length + 1), 1, "File", kPathLine));
        if (path == nullptr)
            return false;
        std::snprintf(path, length + 1, "%s/%s", search->path, name);
        search->currentPath = path;
        return true;
    }
    return false;
}

} // namespace

DllSearch* FindFirstDLL(const char* directory) {
    char copy[File::kMaxPath];
    if (!CopyPath(directory, copy))
        return nullptr;
    DiskOps::Directory* listing = DiskOps::OpenDirectory(copy);
    if (listing == nullptr) {
        SignalLastIoError();
        return nullptr;
    }
    void* p = MemoryManager::AllocateTagged(sizeof(DllSearch), "File", kSearchLine);
    if (p == nullptr) {
        DiskOps::CloseDirectory(listing);
        return nullptr;
    }
    auto* search = new (p) DllSearch{listing, directory, nullptr};
    if (!Advance(search)) {
        EndDLLSearch(search);
        return nullptr;
    }
    return search;
}

bool FindNextDLL(DllSearch* search) {
    if (search == nullptr || search->currentPath == nullptr)
        return false;
    return Advance(search);
}

void EndDLLSearch(DllSearch* search) {
    if (search == nullptr)
        return;
    DiskOps::CloseDirectory(search->directory);
    String::FreeBlock(search->currentPath);
    MemoryManager::Free(search);
}

const char* GetDLLPath(const DllSearch* search) { return search ? search->currentPath : nullptr; }

} // namespace Ostrel
