#include "kestle/file/diskdevice.h"

#include "kestle/file/filesystem.h"
#include "kestle/file/pathseparator.h"
#include "kestle/memory/memallochelper.h"
#include "kestle/text/textroutines.h"
#include "kestle/thread/systeminfo.h"
#include "platform/file/diskops.h"

#include <cstdio>
#include <cstring>

namespace Kestle {

namespace Disk = Platform::DiskOps;
using Disk::NativeError;

uint32_t NextDeviceId();

namespace {

// Folder walks join names into buffers of this size; longer paths fail with Overflow.
constexpr size_t kWalkTextSize = 1024;

bool IsDotEntry(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// folder + "/" + name; false when it does not fit.
bool JoinPath(char* out, size_t size, const char* folder, const char* name) {
    const size_t length = std::strlen(folder);
    const bool hasSeparator = length > 0 && IsSeparator(folder[length - 1]);
    const int written = std::snprintf(out, size, "%s%s%s", folder, hasSeparator ? "" : "/", name);
    return written >= 0 && static_cast<size_t>(written) < size;
}

} // namespace

const char* GetDefaultDriveRoots() {
    // SystemInfo's list starts with the network prefix and its NUL.
    return GetSystemInfo()->drives + 3;
}

// ---------------------------------------------------------------------------------
// DiskFile

DiskFile::DiskFile(DiskDevice* device, uint32_t mode, int32_t handle) : File(device, mode), m_handle(handle) {}

DiskFile::~DiskFile() {
    if (m_handle != Disk::kInvalidHandle)
        Disk::Close(m_handle);
}

void DiskFile::ReportNative() { static_cast<DiskDevice*>(m_device)->ReportNative(this); }

bool DiskFile::RawRead(void* buffer, uint32_t size, uint32_t* count) {
    const int64_t n = Disk::Read(m_handle, buffer, size);
    if (n < 0) {
        *count = 0;
        ReportNative();
        return false;
    }
    *count = static_cast<uint32_t>(n);
    m_position += static_cast<uint64_t>(n);
    return n > 0 || size == 0;
}

bool DiskFile::RawWrite(const void* buffer, uint32_t size, uint32_t* count) {
    const int64_t n = Disk::Write(m_handle, buffer, size);
    if (n < 0) {
        *count = 0;
        ReportNative();
        return false;
    }
    *count = static_cast<uint32_t>(n);
    m_position += static_cast<uint64_t>(n);
    return true;
}

bool DiskFile::RawGetRemaining(uint64_t* remaining) {
    const int64_t here = Disk::Seek(m_handle, 0, Disk::kSeekCurrent);
    const int64_t end = here < 0 ? -1 : Disk::Seek(m_handle, 0, Disk::kSeekEnd);
    if (end < 0) {
        ReportNative();
        return false;
    }
    Disk::Seek(m_handle, here, Disk::kSeekBegin);
    *remaining = static_cast<uint64_t>(end - here);
    return true;
}

bool DiskFile::RawSeek(uint64_t position) {
    if (position == m_position)
        return true;
    const int64_t result = position == kEndPosition
                               ? Disk::Seek(m_handle, 0, Disk::kSeekEnd)
                               : Disk::Seek(m_handle, static_cast<int64_t>(position), Disk::kSeekBegin);
    if (result < 0) {
        m_device->ReportError(ErrorCode::OutOfRange, this);
        return false;
    }
    m_position = static_cast<uint64_t>(result);
    return true;
}

bool DiskFile::RawTell(uint64_t* position) {
    const int64_t here = Disk::Seek(m_handle, 0, Disk::kSeekCurrent);
    if (here < 0) {
        ReportNative();
        return false;
    }
    *position = static_cast<uint64_t>(here);
    return true;
}

uint64_t DiskFile::RawGetSize() {
    const int64_t size = Disk::GetSize(m_handle);
    if (size < 0) {
        ReportNative();
        return 0;
    }
    return static_cast<uint64_t>(size);
}

// The native size, whatever the mode: GetSize answers 0 without random access.
bool DiskFile::RawIsAtEnd() {
    const int64_t size = Disk::GetSize(m_handle);
    return size >= 0 && static_cast<uint64_t>(size) == m_position;
}

// ---------------------------------------------------------------------------------
// DirectoryIterator

DirectoryIterator::DirectoryIterator(Device* device, Path* clone, const char* filter)
    : m_device(device), m_path(clone) {
    if (filter != nullptr)
        StrCopyN(m_filter, filter, sizeof m_filter);
    if (m_path != nullptr) {
        const uint32_t length = m_path->CopyText(m_folder, kTextMax + 1);
        if (length > 0 && !IsSeparator(m_folder[length - 1]) && m_folder[length - 1] != ':') {
            m_folder[length] = '/';
            m_folder[length + 1] = '\0';
        }
    }
}

DirectoryIterator::~DirectoryIterator() {
    Finish();
    if (m_path != nullptr)
        m_path->Release();
}

bool DirectoryIterator::Start(const char* nativeFolder) {
    m_find = Disk::OpenDirectory(nativeFolder);
    if (m_find == nullptr)
        return false;
    Next();
    return true;
}

bool DirectoryIterator::Next() {
    char name[256];
    bool isDirectory = false;
    while (m_find != nullptr && Disk::ReadDirectory(m_find, name, sizeof name, &isDirectory)) {
        if (IsDotEntry(name))
            continue;
        if (m_filter[0] != '\0' && !WildcardMatch(m_filter, name))
            continue;
        char full[kTextMax + 1];
        StrCopyN(full, m_folder, sizeof full);
        StrCatN(full, name, sizeof full);
        m_path->SetText(full);
        m_entryIsDirectory = isDirectory;
        m_hasEntry = 1;
        return true;
    }
    Finish();
    return false;
}

void DirectoryIterator::Finish() {
    if (m_find != nullptr)
        Disk::CloseDirectory(m_find);
    m_find = nullptr;
    m_hasEntry = 0;
}

// ---------------------------------------------------------------------------------
// DiskDevice

DiskDevice::DiskDevice(FileSystem* fileSystem, const char* roots, Allocator* allocator)
    : Device(kTypeDevice, kCapabilities, kDisplayName, allocator) {
    m_separator = '/';
    if (roots != nullptr) {
        char list[kRootsSize] = {};
        size_t at = std::strlen(kDisplayName) + 1;
        std::memcpy(list, kDisplayName, at);
        for (const char* root = roots; *root != '\0'; root += std::strlen(root) + 1) {
            const size_t length = std::strlen(root) + 1;
            if (at + length + 1 > sizeof list)
                break; // a root that does not fit whole is not served
            std::memcpy(list + at, root, length);
            at += length;
        }
        list[at] = '\0';
        SetRoots(list);
    }
    RegisterWith(fileSystem);
}

DiskDevice::~DiskDevice() {
    UnregisterFromFileSystem();
    while (File* file = GetOpenFile(0))
        Close(file);
}

uint32_t DiskDevice::GetDeviceId() {
    static const uint32_t id = NextDeviceId();
    return id;
}

void DiskDevice::ReportNative(File* file) { ReportError(TranslateNativeError(Disk::GetLastError()), file); }

bool DiskDevice::NativeAttributes(const char* nativeName, uint32_t, uint32_t* attributes) {
    if (std::strncmp(nativeName, kPipePrefix, sizeof kPipePrefix - 1) == 0) {
        *attributes = kAttributesWritable;
        return true;
    }
    Disk::Attributes native;
    if (!Disk::GetAttributes(nativeName, &native)) {
        ReportNative();
        *attributes = kAttributesWritable;
        return false;
    }
    *attributes = native.isReadOnly ? kAttributesReadOnly : kAttributesWritable;
    return true;
}

bool DiskDevice::Exists(Path* path) {
    Disk::Attributes native;
    if (!Disk::GetAttributes(path->GetNativeText(), &native)) {
        ReportNative();
        return false;
    }
    ClearError();
    return true;
}

bool DiskDevice::RequireExisting(Path* path) {
    if (Exists(path))
        return true;
    ReportError(ErrorCode::NotFound);
    return false;
}

bool DiskDevice::GetAttributes(Path* path, uint32_t* attributes) {
    if (!RequireExisting(path))
        return false;
    if (!NativeAttributes(path->GetNativeText(), 0, attributes))
        return false;
    if (*attributes & kModeWrite)
        *attributes |= kModeD;
    ClearError();
    return true;
}

bool DiskDevice::SetAttributes(Path* path, uint32_t attributes) {
    if (!RequireExisting(path))
        return false;
    const bool readOnly = !(attributes & kModeWrite) && !(attributes & kModeD);
    if (!Disk::SetReadOnly(path->GetNativeText(), readOnly)) {
        ReportNative();
        return false;
    }
    ClearError();
    return true;
}

bool DiskDevice::IsDirectory(Path* path) {
    if (!RequireExisting(path))
        return false;
    const char* native = path->GetNativeText();
    const size_t length = std::strlen(native);
    if (length > 0 && native[length - 1] == ':')
        return true;
    Disk::Attributes attributes;
    if (!Disk::GetAttributes(native, &attributes)) {
        ReportNative();
        return false;
    }
    return attributes.isDirectory;
}

bool DiskDevice::IsFile(Path* path) {
    if (!RequireExisting(path))
        return false;
    Disk::Attributes attributes;
    if (!Disk::GetAttributes(path->GetNativeText(), &attributes)) {
        ReportNative();
        return false;
    }
    return !attributes.isDirectory;
}

bool DiskDevice::MakeParentOf(const char* nativeName) {
    char parent[kTextMax + 1];
    StrCopyN(parent, nativeName, sizeof parent);
    char* last = nullptr;
    for (char* c = parent; *c != '\0'; ++c) {
        if (IsSeparator(*c))
            last = c;
    }
    if (last == nullptr || last == parent)
        return false;
    *last = '\0';
    Path path(parent);
    bool made;
    if (m_fileSystem != nullptr && m_fileSystem->Resolve(&path))
        made = path.GetDevice()->CreateDirectory(&path);
    else
        made = MakeDirectories(parent);
    // Another opener may have made it meanwhile.
    return made || GetErrorCode() == ErrorCode::AlreadyExist;
}

bool DiskDevice::CreateEmptyFile(Path* path) {
    const char* native = path->GetNativeText();
    if (Disk::CreateEmptyFile(native)) {
        ClearError();
        return true;
    }
    if (Disk::GetLastError() == NativeError::PathNotFound && MakeParentOf(native) && Disk::CreateEmptyFile(native)) {
        ClearError();
        return true;
    }
    ReportNative();
    return false;
}

bool DiskDevice::MakeDirectories(const char* nativeName) {
    if (std::strlen(nativeName) > kTextMax) {
        ReportError(ErrorCode::Overflow);
        return false;
    }
    char text[kTextMax + 1];
    StrCopyN(text, nativeName, sizeof text);
    // Position 0 is the root's separator and "//" is an empty component: neither
    // names a folder to make.
    for (size_t i = 1; text[i] != '\0'; ++i) {
        if (!IsSeparator(text[i]) || text[i - 1] == ':' || IsSeparator(text[i - 1]))
            continue;
        const char separator = text[i];
        text[i] = '\0';
        const bool made = Disk::CreateDirectory(text);
        text[i] = separator;
        if (!made && Disk::GetLastError() != NativeError::AlreadyExists) {
            ReportNative();
            return false;
        }
    }
    if (!Disk::CreateDirectory(text)) {
        ReportNative();
        return false;
    }
    ClearError();
    return true;
}

bool DiskDevice::CreateDirectory(Path* path) { return MakeDirectories(path->GetNativeText()); }

int32_t DiskDevice::GetTime(Path* path, int which) {
    if (!RequireExisting(path))
        return -1;
    Disk::Times times;
    if (!Disk::GetTimes(path->GetNativeText(), &times)) {
        ReportNative();
        return -1;
    }
    ClearError();
    const int64_t value = which == 0 ? times.access : which == 1 ? times.creation : times.modification;
    return static_cast<int32_t>(value);
}

int32_t DiskDevice::GetAccessTime(Path* path) { return GetTime(path, 0); }
int32_t DiskDevice::GetCreationTime(Path* path) { return GetTime(path, 1); }
int32_t DiskDevice::GetModificationTime(Path* path) { return GetTime(path, 2); }

bool DiskDevice::Touch(Path* path) {
    if (!RequireExisting(path))
        return false;
    if (Disk::Touch(path->GetNativeText())) {
        ClearError();
        return true;
    }
    switch (Disk::GetLastError()) {
    case NativeError::FileNotFound:
    case NativeError::PathNotFound: ReportError(ErrorCode::PathNotFound); break;
    case NativeError::AccessDenied:
    case NativeError::Overflow: ReportError(ErrorCode::AccessDenied); break;
    default: ReportError(ErrorCode::BadParameter); break;
    }
    return false;
}

bool DiskDevice::DeleteTree(const char* folder) {
    Disk::Directory* find = Disk::OpenDirectory(folder);
    if (find == nullptr) {
        ReportNative();
        return false;
    }
    char name[256];
    bool isDirectory = false;
    while (Disk::ReadDirectory(find, name, sizeof name, &isDirectory)) {
        if (IsDotEntry(name))
            continue;
        char child[kWalkTextSize];
        if (!JoinPath(child, sizeof child, folder, name)) {
            Disk::CloseDirectory(find);
            ReportError(ErrorCode::Overflow);
            return false;
        }
        bool ok;
        if (isDirectory) {
            ok = DeleteTree(child);
        } else {
            Disk::SetReadOnly(child, false);
            ok = Disk::DeleteFile(child);
            if (!ok)
                ReportNative();
        }
        if (!ok) {
            Disk::CloseDirectory(find);
            return false;
        }
    }
    const bool listed = Disk::GetLastError() == NativeError::None;
    if (!listed)
        ReportNative();
    Disk::CloseDirectory(find);
    if (!listed)
        return false;
    if (!Disk::RemoveDirectory(folder)) {
        ReportNative();
        return false;
    }
    return true;
}

bool DiskDevice::Delete(Path* path) {
    if (!RequireExisting(path))
        return false;
    const char* native = path->GetNativeText();
    Disk::Attributes attributes;
    if (!Disk::GetAttributes(native, &attributes)) {
        ReportNative();
        return false;
    }
    const bool ok = attributes.isDirectory ? DeleteTree(native) : Disk::DeleteFile(native);
    if (!ok) {
        if (!attributes.isDirectory)
            ReportNative();
        return false;
    }
    ClearError();
    return true;
}

bool DiskDevice::CopyTree(const char* source, const char* destination, bool move) {
    Disk::CreateDirectory(destination);
    Disk::Directory* find = Disk::OpenDirectory(source);
    if (find == nullptr) {
        ReportNative();
        return false;
    }
    char name[256];
    bool isDirectory = false;
    while (Disk::ReadDirectory(find, name, sizeof name, &isDirectory)) {
        if (IsDotEntry(name))
            continue;
        char from[kWalkTextSize];
        char to[kWalkTextSize];
        if (!JoinPath(from, sizeof from, source, name) || !JoinPath(to, sizeof to, destination, name)) {
            Disk::CloseDirectory(find);
            ReportError(ErrorCode::Overflow);
            return false;
        }
        bool ok;
        if (isDirectory) {
            ok = CopyTree(from, to, move);
            if (ok && move)
                Disk::RemoveDirectory(from);
        } else {
            ok = move ? Disk::MoveFile(from, to) : Disk::CopyFile(from, to);
            if (!ok)
                ReportNative();
        }
        if (!ok) {
            Disk::CloseDirectory(find);
            return false;
        }
    }
    const bool listed = Disk::GetLastError() == NativeError::None;
    if (!listed)
        ReportNative();
    Disk::CloseDirectory(find);
    return listed;
}

bool DiskDevice::Copy(Path* source, Path* destination) {
    if (!RequireExisting(source))
        return false;
    const char* from = source->GetNativeText();
    const char* to = destination->GetNativeText();
    Disk::Attributes attributes;
    if (!Disk::GetAttributes(from, &attributes)) {
        ReportNative();
        return false;
    }
    if (attributes.isDirectory) {
        if (!CopyTree(from, to, false))
            return false;
    } else if (!Disk::CopyFile(from, to)) {
        ReportNative();
        return false;
    }
    ClearError();
    return true;
}

bool DiskDevice::Move(Path* source, Path* destination) {
    if (!RequireExisting(source))
        return false;
    const char* from = source->GetNativeText();
    const char* to = destination->GetNativeText();
    Disk::Attributes attributes;
    if (!Disk::GetAttributes(from, &attributes)) {
        ReportNative();
        return false;
    }
    if (attributes.isDirectory) {
        if (!CopyTree(from, to, true))
            return false;
        Disk::RemoveDirectory(from);
    } else if (!Disk::MoveFile(from, to)) {
        ReportNative();
        return false;
    }
    ClearError();
    return true;
}

DirectoryIterator* DiskDevice::OpenDirectory(Path* path, const char* filter) {
    if (!RequireExisting(path))
        return nullptr;
    Path* clone = path->Clone();
    if (clone == nullptr) {
        ReportError(ErrorCode::OutOfMemory);
        return nullptr;
    }
    auto* iterator = System::Memory::NewObject<DirectoryIterator>(m_allocator, this, clone, filter);
    if (iterator == nullptr) {
        clone->Release();
        ReportError(ErrorCode::OutOfMemory);
        return nullptr;
    }
    if (!iterator->Start(path->GetNativeText())) {
        ReportNative();
        System::Memory::DeleteObject(iterator);
        return nullptr;
    }
    ClearError();
    return iterator;
}

void DiskDevice::CloseDirectory(DirectoryIterator* iterator) { System::Memory::DeleteObject(iterator); }

File* DiskDevice::Open(const char* nativeName, uint32_t, uint32_t mode) {
    uint32_t attributes = kAttributesWritable;
    NativeAttributes(nativeName, 0, &attributes);
    if ((mode & attributes) != mode || !(mode & (kModeRead | kModeWrite | kModeCreate))) {
        ReportError(ErrorCode::Unsupported);
        return nullptr;
    }
    uint32_t access = Disk::kAccessNone;
    if (mode & kModeRead)
        access |= Disk::kAccessRead;
    if (mode & kModeWrite)
        access |= Disk::kAccessWrite;
    uint32_t disposition = Disk::kOpenExisting;
    if (mode & kModeCreate)
        disposition = (mode & kModeAppend) ? Disk::kOpenAlways : Disk::kCreateAlways;
    if (access == Disk::kAccessNone && disposition != Disk::kOpenExisting)
        access = Disk::kAccessWrite; // making the file needs a writable descriptor here
    const uint32_t hint = (mode & kModeRandom) ? Disk::kHintRandom : Disk::kHintSequential;

    int32_t handle = Disk::Open(nativeName, access, disposition, hint);
    if (handle == Disk::kInvalidHandle && (mode & kModeCreate) &&
        Disk::GetLastError() == NativeError::PathNotFound) {
        if (!MakeParentOf(nativeName))
            return nullptr;
        handle = Disk::Open(nativeName, access, disposition, hint);
        if (handle == Disk::kInvalidHandle && Disk::GetLastError() == NativeError::PathNotFound)
            handle = Disk::Open(nativeName, access, disposition, Disk::kHintNone);
    }
    if (handle == Disk::kInvalidHandle) {
        ReportNative();
        return nullptr;
    }
    auto* file = System::Memory::NewObject<DiskFile>(m_allocator, this, mode, handle);
    if (file == nullptr) {
        Disk::Close(handle);
        ReportError(ErrorCode::OutOfMemory);
        return nullptr;
    }
    LinkFile(file);
    if (mode & kModeAppend)
        file->RawSeek(File::kEndPosition);
    return file;
}

void DiskDevice::Close(File* file) {
    if (file == nullptr)
        return;
    UnlinkFile(file);
    System::Memory::DeleteObject(static_cast<DiskFile*>(file));
}

} // namespace Kestle
