#include "kestle/file/device.h"

#include "kestle/file/filesystem.h"
#include "kestle/text/textroutines.h"
#include "kestle/thread/scopedlock.h"
#include "platform/file/diskops.h"

#include <atomic>
#include <cstring>

namespace Kestle {

using Platform::DiskOps::NativeError;

const char Device::kTypeDevice[] = "Device";

// Device classes number themselves on first request, in that order.
uint32_t NextDeviceId() {
    static std::atomic<uint32_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t ModeToText(uint32_t mode, char* text) {
    static const char kLetters[] = "RWCBAOSD";
    uint32_t count = 0;
    for (uint32_t bit = 0; bit < 8; ++bit) {
        if (mode & (1u << bit))
            text[count++] = kLetters[bit];
    }
    text[count] = '\0';
    return count;
}

ErrorCode TranslateNativeError(NativeError error) {
    switch (error) {
    case NativeError::None: return ErrorCode::Ok;
    case NativeError::FileNotFound: return ErrorCode::FileNotFound;
    case NativeError::PathNotFound: return ErrorCode::PathNotFound;
    case NativeError::AccessDenied: return ErrorCode::AccessDenied;
    case NativeError::AlreadyExists: return ErrorCode::AlreadyExist;
    case NativeError::DeviceFull: return ErrorCode::DeviceFull;
    case NativeError::SharingViolation: return ErrorCode::SharingViolation;
    case NativeError::Overflow: return ErrorCode::Overflow;
    case NativeError::DeviceNotReady: return ErrorCode::DeviceNotReady;
    default: return ErrorCode::Unknown;
    }
}

ErrorCode TranslateAsynchNativeError(NativeError error) {
    switch (error) {
    case NativeError::LowLevel: return ErrorCode::LowLevelError;
    case NativeError::NotEmpty:
    case NativeError::InvalidArgument:
    case NativeError::Other: return ErrorCode::Unsupported;
    default: return TranslateNativeError(error);
    }
}

// ---------------------------------------------------------------------------------
// File

File::File(Device* device, uint32_t mode) : m_device(device), m_mode(mode) {
    if (device != nullptr)
        device->ClearError();
}

File::~File() = default;

bool File::Read(void* buffer, uint32_t size, uint32_t* count) {
    *count = 0;
    if (!(m_mode & kModeRead)) {
        SetErrorCode(ErrorCode::Unsupported);
        return false;
    }
    if (buffer == nullptr && size != 0) {
        SetErrorCode(ErrorCode::BadParameter);
        return false;
    }
    if (size == 0) {
        SetErrorCode(ErrorCode::Ok);
        return true;
    }
    const bool ok = RawRead(buffer, size, count);
    m_bytesRead += *count;
    if (ok)
        m_device->ClearError(this);
    return ok;
}

bool File::Write(const void* buffer, uint32_t size, uint32_t* count) {
    *count = 0;
    if (!(m_mode & kModeWrite)) {
        SetErrorCode(ErrorCode::Unsupported);
        return false;
    }
    if (buffer == nullptr) {
        SetErrorCode(ErrorCode::BadParameter);
        return false;
    }
    if (size == 0) {
        SetErrorCode(ErrorCode::Ok);
        return true;
    }
    const bool ok = RawWrite(buffer, size, count);
    m_bytesWritten += *count;
    if (ok)
        m_device->ClearError(this);
    return ok;
}

bool File::GetRemaining(uint64_t* remaining) {
    if (!(m_mode & kModeRead)) {
        SetErrorCode(ErrorCode::Unsupported);
        return false;
    }
    return RawGetRemaining(remaining);
}

bool File::SeekTo(uint64_t position) {
    if (!(m_mode & kModeRandom)) {
        SetErrorCode(ErrorCode::Unsupported);
        return false;
    }
    return RawSeek(position);
}

bool File::Tell(uint64_t* position) {
    if (!(m_mode & kModeRandom)) {
        SetErrorCode(ErrorCode::Unsupported);
        return false;
    }
    return RawTell(position);
}

uint64_t File::GetSize() { return (m_mode & kModeRandom) ? RawGetSize() : 0; }

bool File::IsAtEnd() { return RawIsAtEnd(); }

// ---------------------------------------------------------------------------------
// Device

Device::Device(const char* typeName, uint32_t capabilities, const char* displayName, Allocator* allocator)
    : m_typeName(typeName), m_capabilities(capabilities), m_displayName(displayName), m_allocator(allocator) {
    const size_t length = std::strlen(displayName);
    if (length + 2 <= kRootsSize) {
        std::memcpy(m_roots, displayName, length + 1);
        m_rootCount = 1;
    }
}

Device::~Device() { UnregisterFromFileSystem(); }

bool Device::RegisterWith(FileSystem* fileSystem) {
    if (fileSystem == nullptr || m_registered)
        return false;
    m_fileSystem = fileSystem;
    m_registered = fileSystem->RegisterDevice(this);
    return m_registered;
}

void Device::UnregisterFromFileSystem() {
    if (m_registered && m_fileSystem != nullptr)
        m_fileSystem->UnregisterDevice(this);
    m_registered = false;
}

File* Device::GetOpenFile(uint32_t n) {
    ScopedLock lock(&m_lock);
    File* file = m_filesHead;
    while (file != nullptr && n > 0) {
        file = file->m_next;
        --n;
    }
    return file;
}

namespace {
template <typename T>
T Unsupported(T value) {
    SetErrorCode(ErrorCode::Unsupported);
    return value;
}
} // namespace

bool Device::GetAttributes(Path*, uint32_t*) { return Unsupported(false); }
bool Device::SetAttributes(Path*, uint32_t) { return Unsupported(false); }
bool Device::Exists(Path*) { return Unsupported(false); }
bool Device::IsDirectory(Path*) { return Unsupported(false); }
bool Device::IsFile(Path*) { return Unsupported(false); }
bool Device::CreateEmptyFile(Path*) { return Unsupported(false); }
bool Device::CreateDirectory(Path*) { return Unsupported(false); }
int32_t Device::GetAccessTime(Path*) { return Unsupported(-1); }
int32_t Device::GetCreationTime(Path*) { return Unsupported(-1); }
int32_t Device::GetModificationTime(Path*) { return Unsupported(-1); }
bool Device::Touch(Path*) { return Unsupported(false); }
bool Device::Delete(Path*) { return Unsupported(false); }
bool Device::Copy(Path*, Path*) { return Unsupported(false); }
bool Device::Move(Path*, Path*) { return Unsupported(false); }
DirectoryIterator* Device::OpenDirectory(Path*, const char*) {
    return Unsupported(static_cast<DirectoryIterator*>(nullptr));
}
void Device::CloseDirectory(DirectoryIterator*) {}

size_t Device::GetRootsSize() const {
    size_t at = 0;
    for (uint32_t i = 0; i < m_rootCount; ++i)
        at += std::strlen(m_roots + at) + 1;
    return at + 1;
}

bool Device::SetRoots(const char* list) {
    // Measure first so that a list that does not fit changes nothing.
    size_t at = 0;
    uint32_t count = 0;
    while (list[at] != '\0') {
        at += std::strlen(list + at) + 1;
        ++count;
        if (at + 1 > kRootsSize) {
            SetErrorCode(ErrorCode::Overflow);
            return false;
        }
    }
    if (count == 0) {
        SetErrorCode(ErrorCode::BadParameter);
        return false;
    }
    std::memcpy(m_roots, list, at + 1);
    m_rootCount = count;
    SetErrorCode(ErrorCode::Ok);
    return true;
}

bool Device::RemoveRoot(const char* name) {
    size_t at = 0;
    for (uint32_t i = 0; i < m_rootCount; ++i) {
        const size_t length = std::strlen(m_roots + at);
        if (std::strcmp(m_roots + at, name) == 0) {
            if (m_rootCount == 1) {
                SetErrorCode(ErrorCode::Conflict);
                return false;
            }
            const size_t total = GetRootsSize();
            std::memmove(m_roots + at, m_roots + at + length + 1, total - at - length - 1);
            --m_rootCount;
            SetErrorCode(ErrorCode::Ok);
            return true;
        }
        at += length + 1;
    }
    SetErrorCode(ErrorCode::NotFound);
    return false;
}

int32_t Device::MatchRoot(const char* text) const {
    size_t at = 0;
    for (uint32_t i = 0; i < m_rootCount; ++i) {
        const char* root = m_roots + at;
        const size_t length = std::strlen(root);
        bool match;
        if (length == 0)
            match = text[0] == '\0';
        else if (m_caseSensitive)
            match = std::strncmp(text, root, length) == 0;
        else
            match = StrNICmp(text, root, length) == 0;
        if (match)
            return static_cast<int32_t>(length);
        at += length + 1;
    }
    return -1;
}

void Device::RewriteSeparators(char* text) const {
    if (m_separator == 0)
        return;
    for (char* c = text; *c != '\0'; ++c) {
        if ((*c == '/' || *c == '\\') && *c != m_separator)
            *c = m_separator;
    }
}

void Device::AddTotals(uint64_t read, uint64_t written) {
    ScopedLock lock(&m_lock);
    m_bytesRead += read;
    m_bytesWritten += written;
}

void Device::SetErrorCallback(ErrorCallback callback, void* context) {
    m_errorCallback = callback;
    m_errorContext = context;
}

void Device::ReportError(ErrorCode code, File* file) {
    m_pendingError.store(code, std::memory_order_relaxed);
    SetErrorCode(code);
    if (m_errorCallback != nullptr)
        m_errorCallback(m_errorContext, this, file, code);
}

void Device::ClearError(File* file) {
    if (m_pendingError.exchange(ErrorCode::Ok, std::memory_order_relaxed) != ErrorCode::Ok) {
        SetErrorCode(ErrorCode::Ok);
        if (m_errorCallback != nullptr)
            m_errorCallback(m_errorContext, this, file, ErrorCode::Ok);
        return;
    }
    SetErrorCode(ErrorCode::Ok);
}

void Device::LinkFile(File* file) {
    ScopedLock lock(&m_lock);
    file->m_next = nullptr;
    file->m_previous = m_filesTail;
    if (m_filesTail != nullptr)
        m_filesTail->m_next = file;
    else
        m_filesHead = file;
    m_filesTail = file;
}

void Device::UnlinkFile(File* file) {
    ScopedLock lock(&m_lock);
    if (file->m_previous != nullptr)
        file->m_previous->m_next = file->m_next;
    else if (m_filesHead == file)
        m_filesHead = file->m_next;
    if (file->m_next != nullptr)
        file->m_next->m_previous = file->m_previous;
    else if (m_filesTail == file)
        m_filesTail = file->m_previous;
    file->m_next = nullptr;
    file->m_previous = nullptr;
}

} // namespace Kestle
