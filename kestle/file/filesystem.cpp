#include "kestle/file/filesystem.h"

#include "kestle/file/asynchdevice.h"
#include "kestle/file/device.h"
#include "kestle/file/diskdevice.h"
#include "kestle/file/path.h"
#include "kestle/file/pathseparator.h"
#include "kestle/memory/memallochelper.h"
#include "kestle/text/textroutines.h"
#include "kestle/thread/scopedlock.h"

#include <cstring>

namespace Kestle {

namespace {

FileSystem* g_fileSystem = nullptr;
// Set when CreateFileSystem made the published one, so DestroyFileSystem never
// frees a file system that lives in someone else's storage.
bool g_fileSystemCreated = false;


uint32_t CountBits(uint32_t value) { return static_cast<uint32_t>(__builtin_popcount(value)); }

// Splits a text at "/" and "\" into at most kMaxParts non-empty parts, copied into
// storage; returns the count.
constexpr uint32_t kMaxParts = 64;
struct Parts {
    char storage[FileSystem::kTextMax + 1];
    const char* part[kMaxParts];
    uint32_t count = 0;
};

void Split(const char* text, Parts* parts) {
    StrCopyN(parts->storage, text, sizeof parts->storage);
    parts->count = 0;
    char* c = parts->storage;
    while (*c != '\0') {
        while (IsSeparator(*c))
            *c++ = '\0';
        if (*c == '\0')
            break;
        if (parts->count < kMaxParts)
            parts->part[parts->count++] = c;
        while (*c != '\0' && !IsSeparator(*c))
            ++c;
    }
}

// Appends "/" and the part (or the part alone on an empty text).
void AppendPart(char* out, uint32_t size, const char* part) {
    if (out[0] != '\0')
        StrCatN(out, "/", size);
    StrCatN(out, part, size);
}

} // namespace

// ---------------------------------------------------------------------------------
// Path text helpers

void GetPathName(const char* text, char* buffer, uint32_t size) {
    const char* last = nullptr;
    for (const char* c = text; *c != '\0'; ++c) {
        if (IsSeparator(*c))
            last = c;
    }
    if (last == nullptr)
        last = std::strchr(text, ':');
    StrCopyN(buffer, last != nullptr ? last + 1 : "", size);
}

void GetDevicePart(const char* text, char* buffer, uint32_t size) {
    const char* colon = std::strchr(text, ':');
    if (colon == nullptr) {
        StrCopyN(buffer, "", size);
        return;
    }
    StrCopyN(buffer, text, static_cast<uint32_t>(colon - text), size);
}

const char* GetTextAfterDevice(const char* text) {
    const char* colon = std::strchr(text, ':');
    return colon != nullptr ? colon + 1 : text;
}

void GetParent(const char* text, char* buffer, uint32_t size) {
    const char* last = nullptr;
    for (const char* c = text; *c != '\0'; ++c) {
        if (IsSeparator(*c))
            last = c;
    }
    if (last == nullptr) {
        StrCopyN(buffer, text, size);
        return;
    }
    StrCopyN(buffer, text, static_cast<uint32_t>(last - text), size);
}

const char* GetExtension(const char* text) {
    const char* name = text;
    for (const char* c = text; *c != '\0'; ++c) {
        if (IsSeparator(*c))
            name = c + 1;
    }
    if (name == text) {
        if (const char* colon = std::strchr(text, ':'))
            name = colon + 1;
    }
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr || dot == name)
        return name + std::strlen(name);
    return dot + 1;
}

const char* SkipDevicePrefix(const char* text) {
    const char* colon = std::strchr(text, ':');
    if (colon == nullptr)
        return text;
    if (colon[1] == '<') {
        const char* close = std::strchr(colon + 2, '>');
        return close != nullptr ? close + 1 : colon + 1;
    }
    return colon + 1;
}

char* ExpandPathMacros(const char* text, const char* moduleName, char* buffer, uint32_t size) {
    static const char kPlatformName[] = "win32";
    uint32_t at = 0;
    auto put = [&](char c) {
        if (at + 1 >= size)
            return false;
        buffer[at++] = c;
        return true;
    };
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '$' && c[1] != '\0') {
            ++c;
            if (*c == 'N' || *c == 'n') {
                for (const char* m = moduleName; *m != '\0' && *m != '.'; ++m) {
                    if (!put(*m))
                        return nullptr;
                }
                continue;
            }
            if (*c == 'P' || *c == 'p') {
                for (const char* p = kPlatformName; *p != '\0'; ++p) {
                    if (!put(*p))
                        return nullptr;
                }
                continue;
            }
            if (!put('$'))
                return nullptr;
        }
        if (!put(*c))
            return nullptr;
    }
    if (size == 0)
        return nullptr;
    buffer[at] = '\0';
    return buffer;
}

// ---------------------------------------------------------------------------------
// DeviceAlias

DeviceAlias::~DeviceAlias() {
    if (m_registered && m_fileSystem != nullptr)
        m_fileSystem->UnregisterAlias(this);
}

bool DeviceAlias::SetText(const char* text) {
    // Built aside first: the registered name must not change under the file system.
    char copy[kTextSize];
    StrCopyN(copy, text != nullptr ? text : "", sizeof copy);
    char* equals = std::strchr(copy, '=');
    if (equals == nullptr)
        return false;
    if (m_registered && m_fileSystem != nullptr)
        m_fileSystem->UnregisterAlias(this);
    std::memcpy(m_text, copy, sizeof m_text);
    m_text[equals - copy] = '\0';
    m_name = m_text;
    m_target = m_text + (equals - copy) + 1;
    m_registered = m_fileSystem != nullptr && m_fileSystem->RegisterAlias(this);
    return m_registered;
}

// ---------------------------------------------------------------------------------
// FileSystem

FileSystem::FileSystem() = default;

FileSystem::~FileSystem() {
    // Objects still registered outlive the file system only as unregistered ones.
    for (Device* d = m_devicesHead; d != nullptr; d = d->m_next) {
        d->m_registered = false;
        d->SetErrorCallback(nullptr, nullptr);
    }
    for (DeviceAlias* a = m_aliasesHead; a != nullptr; a = a->m_next)
        a->m_registered = false;
}

FileSystem* GetFileSystem() { return g_fileSystem; }

void InstallFileSystem(FileSystem* fileSystem) {
    g_fileSystem = fileSystem;
    g_fileSystemCreated = false;
}

FileSystem* CreateFileSystem() {
    if (g_fileSystem == nullptr) {
        g_fileSystem = System::Memory::NewObject<FileSystem>(nullptr);
        g_fileSystemCreated = g_fileSystem != nullptr;
    }
    return g_fileSystem;
}

void DestroyFileSystem() {
    if (!g_fileSystemCreated)
        return;
    System::Memory::DeleteObject(g_fileSystem);
    g_fileSystem = nullptr;
    g_fileSystemCreated = false;
}

ErrorCode FileSystem::LookupFailure(bool lackedCapabilities) {
    return lackedCapabilities ? ErrorCode::Unsupported : ErrorCode::DeviceNotFound;
}

uint32_t FileSystem::GetGeneration() const { return m_generation.load(std::memory_order_acquire); }

void FileSystem::AdvanceGeneration() {
    ScopedLock lock(&m_lock);
    m_generation.store((m_generation.load(std::memory_order_relaxed) + 1) & kGenerationMask,
                       std::memory_order_release);
}

bool FileSystem::Expand(const char* text, char* buffer, uint32_t size) {
    const DeviceAlias* used[kMaxAliasDepth] = {};
    return ExpandLimited(text, buffer, size, used, 0);
}

bool FileSystem::ExpandLimited(const char* text, char* buffer, uint32_t size, const DeviceAlias** used,
                               uint32_t depth) {
    if (size == 0)
        return false;
    if (size > kTextMax + 1)
        size = kTextMax + 1;
    char target[DeviceAlias::kTextSize];
    const DeviceAlias* taken = nullptr;
    size_t nameLength = 0;
    {
        ScopedLock lock(&m_lock);
        for (DeviceAlias* alias = m_aliasesHead; alias != nullptr; alias = alias->m_next) {
            nameLength = std::strlen(alias->m_name);
            if (nameLength > 0 && StrNICmp(text, alias->m_name, nameLength) == 0) {
                taken = alias;
                StrCopyN(target, alias->m_target, sizeof target);
                break;
            }
        }
    }
    // An alias that leads back to itself, or too deep a chain, stops the expansion.
    bool loops = depth >= kMaxAliasDepth;
    for (uint32_t i = 0; i < depth && !loops; ++i)
        loops = used[i] == taken;
    if (taken == nullptr || loops) {
        StrCopyN(buffer, text, size);
        return std::strlen(text) < size;
    }
    used[depth] = taken;
    if (!ExpandLimited(target, buffer, size, used, depth + 1))
        return false;
    const char* rest = text + nameLength;
    const bool fits = std::strlen(buffer) + std::strlen(rest) < size;
    StrCatN(buffer, rest, size);
    return fits;
}

namespace {

// A path whose text or expansion is cut would name another file: refused with the
// code a native name that is too long gets.
bool RefuseLongPath() {
    SetErrorCode(ErrorCode::Overflow);
    return false;
}

} // namespace

Device* FileSystem::FindDevice(const char* text, uint32_t* rootLength, uint32_t mask, bool* lackedCapabilities) {
    const uint32_t wanted = CountBits(mask);
    uint32_t bound = 32;
    Device* best = nullptr;
    uint32_t bestLength = 0;
    bool lacked = false;
    {
        ScopedLock lock(&m_lock);
        for (Device* device = m_devicesHead; device != nullptr; device = device->m_next) {
            const int32_t length = device->MatchRoot(text);
            if (length < 0)
                continue;
            if ((device->m_capabilities & mask) != mask) {
                lacked = true;
                continue;
            }
            const uint32_t bits = CountBits(device->m_capabilities);
            if (bits < bound) {
                best = device;
                bound = bits;
                bestLength = static_cast<uint32_t>(length);
                if (bits == wanted)
                    break;
            }
        }
    }
    if (rootLength != nullptr)
        *rootLength = bestLength;
    if (lackedCapabilities != nullptr)
        *lackedCapabilities = lacked;
    return best;
}

bool FileSystem::Resolve(Path* path) {
    const uint32_t generation = GetGeneration();
    if (path->GetGeneration() == generation)
        return true;
    char text[kTextMax + 1];
    if (path->CopyText(text, sizeof text) < std::strlen(path->GetText()))
        return RefuseLongPath();
    char expanded[kTextMax + 1];
    if (!Expand(text, expanded, sizeof expanded))
        return RefuseLongPath();
    uint32_t rootLength = 0;
    bool lacked = false;
    Device* device = FindDevice(expanded, &rootLength, kModeAll, &lacked);
    if (device == nullptr) {
        SetErrorCode(LookupFailure(lacked));
        return false;
    }
    device->RewriteSeparators(expanded);
    const size_t length = std::strlen(expanded);
    if (length > 1 && IsSeparator(expanded[length - 1]))
        expanded[length - 1] = '\0';
    path->SetResolution(device, rootLength, expanded, generation);
    return true;
}

void FileSystem::DeviceErrorCallback(void* context, Device* device, File* file, ErrorCode code) {
    auto* fileSystem = static_cast<FileSystem*>(context);
    DeviceErrorRecord record{device, file, code};
    fileSystem->Notify(kDeviceError, reinterpret_cast<uintptr_t>(&record));
}

bool FileSystem::SetDeviceRoots(Device* device, const char* list) {
    bool set;
    {
        ScopedLock lock(&m_lock);
        set = device->SetRoots(list);
    }
    if (set)
        AdvanceGeneration();
    return set;
}

template <typename T>
void FileSystem::AppendLinked(T*& head, T*& tail, T* item) {
    item->m_next = nullptr;
    item->m_previous = tail;
    if (tail != nullptr)
        tail->m_next = item;
    else
        head = item;
    tail = item;
}

template <typename T>
bool FileSystem::UnlinkLinked(T*& head, T*& tail, T* item) {
    T* found = head;
    while (found != nullptr && found != item)
        found = found->m_next;
    if (found == nullptr)
        return false;
    if (item->m_previous != nullptr)
        item->m_previous->m_next = item->m_next;
    else
        head = item->m_next;
    if (item->m_next != nullptr)
        item->m_next->m_previous = item->m_previous;
    else
        tail = item->m_previous;
    item->m_next = item->m_previous = nullptr;
    return true;
}

bool FileSystem::RegisterDevice(Device* device) {
    if (device == nullptr) {
        SetErrorCode(ErrorCode::BadParameter);
        return false;
    }
    const char* root = device->GetRoots();
    for (uint32_t i = 0; i < device->GetRootCount(); ++i, root += std::strlen(root) + 1) {
        char expanded[kTextMax + 1];
        Expand(root, expanded, sizeof expanded);
        Device* holder = FindDevice(expanded, nullptr, device->m_capabilities);
        if (holder != nullptr && holder != device && holder->m_capabilities == device->m_capabilities) {
            SetErrorCode(ErrorCode::Conflict);
            return false;
        }
    }
    {
        ScopedLock lock(&m_lock);
        for (Device* d = m_devicesHead; d != nullptr; d = d->m_next) {
            if (d == device) {
                SetErrorCode(ErrorCode::Conflict);
                return false;
            }
        }
        AppendLinked(m_devicesHead, m_devicesTail, device);
        device->SetErrorCallback(DeviceErrorCallback, this);
        device->m_fileSystem = this;
        device->m_registered = true;
    }
    Notify(kDeviceAdded, reinterpret_cast<uintptr_t>(device));
    AdvanceGeneration();
    SetErrorCode(ErrorCode::Ok);
    return true;
}

bool FileSystem::RegisterDeviceTakingRoots(Device* device) {
    if (device == nullptr) {
        SetErrorCode(ErrorCode::BadParameter);
        return false;
    }
    const char* root = device->GetRoots();
    for (uint32_t i = 0; i < device->GetRootCount(); ++i, root += std::strlen(root) + 1) {
        char expanded[kTextMax + 1];
        Expand(root, expanded, sizeof expanded);
        ScopedLock lock(&m_lock);
        Device* holder = FindDevice(expanded, nullptr, device->m_capabilities);
        if (holder != nullptr && holder != device && holder->m_capabilities == device->m_capabilities) {
            if (!holder->RemoveRoot(root)) {
                SetErrorCode(ErrorCode::Conflict);
                return false;
            }
        }
    }
    return RegisterDevice(device);
}

void FileSystem::UnregisterDevice(Device* device) {
    bool found = false;
    {
        ScopedLock lock(&m_lock);
        found = UnlinkLinked(m_devicesHead, m_devicesTail, device);
        if (found) {
            device->m_registered = false;
            device->SetErrorCallback(nullptr, nullptr);
        }
    }
    if (!found)
        return;
    Notify(kDeviceRemoved, reinterpret_cast<uintptr_t>(device));
    AdvanceGeneration();
}

bool FileSystem::RegisterAlias(DeviceAlias* alias) {
    if (alias == nullptr || alias->m_name == nullptr) {
        SetErrorCode(ErrorCode::BadParameter);
        return false;
    }
    char expanded[kTextMax + 1];
    Expand(alias->m_name, expanded, sizeof expanded);
    if (FindDevice(expanded, nullptr, 0) != nullptr) {
        SetErrorCode(ErrorCode::Conflict);
        return false;
    }
    {
        ScopedLock lock(&m_lock);
        AppendLinked(m_aliasesHead, m_aliasesTail, alias);
        alias->m_fileSystem = this;
        alias->m_registered = true;
    }
    Notify(kAliasAdded, reinterpret_cast<uintptr_t>(alias));
    AdvanceGeneration();
    SetErrorCode(ErrorCode::Ok);
    return true;
}

void FileSystem::UnregisterAlias(DeviceAlias* alias) {
    bool found = false;
    {
        ScopedLock lock(&m_lock);
        found = UnlinkLinked(m_aliasesHead, m_aliasesTail, alias);
        if (found)
            alias->m_registered = false;
    }
    if (!found)
        return;
    Notify(kAliasRemoved, reinterpret_cast<uintptr_t>(alias));
    AdvanceGeneration();
}

// --- operations on paths ---------------------------------------------------------

bool FileSystem::GetAttributes(Path* path, uint32_t* attributes) {
    return Resolve(path) && path->GetDevice()->GetAttributes(path, attributes);
}

bool FileSystem::SetAttributes(Path* path, uint32_t attributes) {
    return Resolve(path) && path->GetDevice()->SetAttributes(path, attributes);
}

bool FileSystem::Exists(Path* path) { return Resolve(path) && path->GetDevice()->Exists(path); }

bool FileSystem::IsDirectory(Path* path) { return Resolve(path) && path->GetDevice()->IsDirectory(path); }

bool FileSystem::IsFile(Path* path) { return Resolve(path) && path->GetDevice()->IsFile(path); }

bool FileSystem::CreateEmptyFile(Path* path) {
    if (!Resolve(path))
        return false;
    if (path->GetDevice()->Exists(path)) {
        SetErrorCode(ErrorCode::AlreadyExist);
        return false;
    }
    return path->GetDevice()->CreateEmptyFile(path);
}

bool FileSystem::CreateDirectory(Path* path) {
    if (!Resolve(path))
        return false;
    if (path->GetDevice()->Exists(path)) {
        SetErrorCode(ErrorCode::AlreadyExist);
        return false;
    }
    return path->GetDevice()->CreateDirectory(path);
}

int32_t FileSystem::GetAccessTime(Path* path) { return Resolve(path) ? path->GetDevice()->GetAccessTime(path) : -1; }

int32_t FileSystem::GetCreationTime(Path* path) {
    return Resolve(path) ? path->GetDevice()->GetCreationTime(path) : -1;
}

int32_t FileSystem::GetModificationTime(Path* path) {
    return Resolve(path) ? path->GetDevice()->GetModificationTime(path) : -1;
}

bool FileSystem::Touch(Path* path) {
    if (!Resolve(path))
        return false;
    Device* device = path->GetDevice();
    if (!device->Exists(path))
        return device->CreateEmptyFile(path);
    if (device->IsDirectory(path)) {
        SetErrorCode(ErrorCode::BadParameter);
        return false;
    }
    return device->Touch(path);
}

void FileSystem::Delete(Path* path) {
    if (Resolve(path))
        path->GetDevice()->Delete(path);
}

DirectoryIterator* FileSystem::OpenDirectory(Path* path, const char* filter) {
    if (!Resolve(path))
        return nullptr;
    if (!path->GetDevice()->IsDirectory(path)) {
        SetErrorCode(ErrorCode::BadParameter);
        return nullptr;
    }
    return path->GetDevice()->OpenDirectory(path, filter);
}

void FileSystem::CloseDirectory(DirectoryIterator* iterator) {
    if (iterator != nullptr)
        iterator->GetDevice()->CloseDirectory(iterator);
}

namespace {

// Appends the source's last name part to the destination's logical text.
void AppendNamePart(Path* source, Path* destination) {
    const char* native = source->GetNativeText();
    const char separator = source->GetDevice()->GetSeparator();
    size_t length = std::strlen(native);
    if (length > 1 && IsSeparator(native[length - 1]))
        --length;
    size_t start = 0;
    for (size_t i = 0; i < length; ++i) {
        const bool hit = separator != 0 ? native[i] == separator : IsSeparator(native[i]);
        if (hit)
            start = i + 1;
    }
    char text[FileSystem::kTextMax + 1];
    const uint32_t used = destination->CopyText(text, sizeof text);
    if (used > 0 && !IsSeparator(text[used - 1]))
        StrCatN(text, "/", sizeof text);
    StrCatCountN(text, native + start, static_cast<uint32_t>(length - start), sizeof text);
    destination->SetText(text);
}

} // namespace

bool FileSystem::CopyOrMove(Path* source, Path* destination, bool move) {
    if (!Resolve(source) || !Resolve(destination))
        return false;
    Device* from = source->GetDevice();
    if (!from->Exists(source)) {
        SetErrorCode(ErrorCode::NotFound);
        return false;
    }
    Device* to = destination->GetDevice();
    Path* target = destination;
    Path* clone = nullptr;
    const bool folder = from->IsDirectory(source);
    if (!folder) {
        if (to->Exists(destination) && to->IsDirectory(destination)) {
            clone = destination->Clone();
            if (clone == nullptr) {
                SetErrorCode(ErrorCode::OutOfMemory);
                return false;
            }
            AppendNamePart(source, clone);
            if (!Resolve(clone)) {
                clone->Release();
                return false;
            }
            target = clone;
        }
        if (to->Exists(target) && !to->Delete(target)) {
            if (clone != nullptr)
                clone->Release();
            return false;
        }
    } else if (!to->Exists(destination)) {
        if (!to->CreateDirectory(destination))
            return false;
    } else if (!to->IsDirectory(destination)) {
        SetErrorCode(ErrorCode::BadParameter);
        return false;
    }
    bool ok;
    if (from == to) {
        ok = move ? from->Move(source, target) : from->Copy(source, target);
    } else {
        ok = CrossDeviceCopy(source, target);
        if (ok && move)
            ok = from->Delete(source);
    }
    if (clone != nullptr)
        clone->Release();
    return ok;
}

bool FileSystem::CrossDeviceCopy(Path* source, Path* destination) {
    if (!Resolve(source) || !Resolve(destination))
        return false;
    Device* from = source->GetDevice();
    Device* to = destination->GetDevice();
    if (from->IsDirectory(source)) {
        if (!to->Exists(destination) && !to->CreateDirectory(destination))
            return false;
        DirectoryIterator* iterator = from->OpenDirectory(source, nullptr);
        if (iterator == nullptr)
            return false;
        bool ok = true;
        for (; ok && iterator->HasEntry(); iterator->Next()) {
            Path* entry = iterator->GetPath();
            Path child(*destination);
            char name[kTextMax + 1];
            GetPathName(entry->GetText(), name, sizeof name);
            char text[kTextMax + 1];
            child.CopyText(text, sizeof text);
            AppendPart(text, sizeof text, name);
            child.SetText(text);
            ok = CrossDeviceCopy(entry, &child);
        }
        from->CloseDirectory(iterator);
        return ok;
    }
    Path target(*destination);
    if (to->Exists(&target) && to->IsDirectory(&target)) {
        AppendNamePart(source, &target);
        if (!Resolve(&target))
            return false;
    }
    File* in = OpenFileOnDevice(from, source->GetNativeText(), source->GetRootLength(),
                                kModeRead | kModeB);
    if (in == nullptr)
        return false;
    File* out = OpenFileOnDevice(to, target.GetNativeText(), target.GetRootLength(),
                                 kModeWrite | kModeCreate | kModeB);
    if (out == nullptr) {
        const ErrorCode code = GetErrorCode();
        CloseFile(in);
        SetErrorCode(code);
        return false;
    }
    // A failed read or a short write ends the copy with the device's code; what was
    // written stays.
    bool ok = true;
    ErrorCode code = ErrorCode::Ok;
    char buffer[4096];
    for (;;) {
        uint32_t got = 0;
        if (!in->Read(buffer, sizeof buffer, &got)) {
            if (got == 0 && in->IsAtEnd())
                break;
            ok = false;
            code = GetErrorCode();
            break;
        }
        uint32_t put = 0;
        if (!out->Write(buffer, got, &put) || put != got) {
            ok = false;
            code = GetErrorCode() != ErrorCode::Ok ? GetErrorCode() : ErrorCode::DeviceFull;
            break;
        }
    }
    CloseFile(in);
    CloseFile(out);
    SetErrorCode(code);
    return ok;
}

// --- relative paths --------------------------------------------------------------

Path* FileSystem::MakeRelative(Path* from, Path* to) {
    const char* fromText = from->GetText();
    const char* toText = to->GetText();
    char fromDevice[kTextMax + 1];
    char toDevice[kTextMax + 1];
    GetDevicePart(fromText, fromDevice, sizeof fromDevice);
    GetDevicePart(toText, toDevice, sizeof toDevice);
    char result[kTextMax + 1] = {};
    if (StrNICmp(fromDevice, toDevice, kTextMax + 1) == 0) {
        Parts a;
        Parts b;
        Split(fromText, &a);
        Split(toText, &b);
        const bool caseSensitive = from->GetDevice() != nullptr && from->GetDevice()->IsCaseSensitive();
        uint32_t same = 0;
        while (same < a.count && same < b.count) {
            const bool equal = caseSensitive ? std::strcmp(a.part[same], b.part[same]) == 0
                                             : StrCompareNoCase(a.part[same], b.part[same]) == 0;
            if (!equal)
                break;
            ++same;
        }
        const uint32_t restFrom = a.count - same;
        const uint32_t restTo = b.count - same;
        if (restFrom > 0) {
            StrCopyN(result, "..", sizeof result);
            for (uint32_t i = 1; i < restFrom; ++i)
                StrCatN(result, "/..", sizeof result);
        }
        for (uint32_t i = 0; i < restTo; ++i)
            AppendPart(result, sizeof result, b.part[same + i]);
        if (restFrom == 0 && restTo == 0)
            StrCopyN(result, ".", sizeof result);
    }
    Path* path = System::Memory::NewObject<Path>(nullptr);
    if (path == nullptr) {
        SetErrorCode(ErrorCode::OutOfMemory);
        return nullptr;
    }
    path->SetText(result);
    path->SetRelative(true);
    return path;
}

Path* FileSystem::ResolveRelative(Path* base, const char* relative) {
    char parent[kTextMax + 1];
    GetParent(base->GetText(), parent, sizeof parent);
    Parts a;
    Parts b;
    Split(parent, &a);
    Split(relative != nullptr ? relative : "", &b);
    const char* collected[2 * kMaxParts];
    uint32_t count = 0;
    auto take = [&](const char* part) {
        if (std::strcmp(part, ".") == 0)
            return;
        if (std::strcmp(part, "..") == 0 && count > 0 && std::strcmp(collected[count - 1], "..") != 0) {
            --count;
            return;
        }
        collected[count++] = part;
    };
    for (uint32_t i = 0; i < a.count; ++i)
        take(a.part[i]);
    for (uint32_t i = 0; i < b.count; ++i)
        take(b.part[i]);
    // A rooted base keeps its root.
    char result[kTextMax + 1] = {};
    const bool rooted = IsSeparator(parent[0]);
    for (uint32_t i = 0; i < count; ++i) {
        if (i > 0 || rooted)
            StrCatN(result, "/", sizeof result);
        StrCatN(result, collected[i], sizeof result);
    }
    Path* path = System::Memory::NewObject<Path>(nullptr);
    if (path == nullptr) {
        SetErrorCode(ErrorCode::OutOfMemory);
        return nullptr;
    }
    path->SetText(result);
    return path;
}

// --- opening files ---------------------------------------------------------------

File* FileSystem::OpenFile(const char* text, uint32_t mode) {
    char expanded[kTextMax + 1];
    if (!Expand(text, expanded, sizeof expanded)) {
        RefuseLongPath();
        return nullptr;
    }
    uint32_t rootLength = 0;
    bool lacked = false;
    Device* device = FindDevice(expanded, &rootLength, mode, &lacked);
    if (device == nullptr) {
        SetErrorCode(LookupFailure(lacked));
        return nullptr;
    }
    device->RewriteSeparators(expanded);
    File* file = device->Open(expanded, rootLength, mode);
    if (file != nullptr)
        Notify(kFileOpened, reinterpret_cast<uintptr_t>(file));
    return file;
}

File* FileSystem::OpenFileOnDevice(Device* device, const char* nativeName, uint32_t rootLength, uint32_t mode) {
    File* file = device->Open(nativeName, rootLength, mode);
    if (file != nullptr)
        Notify(kFileOpened, reinterpret_cast<uintptr_t>(file));
    return file;
}

void FileSystem::CloseFile(File* file) {
    if (file == nullptr)
        return;
    Device* device = file->GetDevice();
    device->AddTotals(file->GetBytesRead(), file->GetBytesWritten());
    Notify(kFileClosed, reinterpret_cast<uintptr_t>(file));
    device->Close(file);
}

File* FileSystem::OpenPath(Path* path, uint32_t mode) {
    if (!Resolve(path))
        return nullptr;
    Device* device = path->GetDevice();
    if (device->Exists(path) && device->IsDirectory(path)) {
        SetErrorCode(ErrorCode::BadParameter);
        return nullptr;
    }
    return OpenFile(path->GetText(), mode);
}

AsynchDeviceBase* FileSystem::FindAsynchDevice(const char* text) {
    char expanded[kTextMax + 1];
    if (!Expand(text, expanded, sizeof expanded)) {
        RefuseLongPath();
        return nullptr;
    }
    uint32_t rootLength = 0;
    Device* device = FindDevice(expanded, &rootLength, kModeRead);
    if (device == nullptr || device->GetTypeName() != AsynchDeviceBase::kTypeAsynch) {
        SetErrorCode(ErrorCode::DeviceNotFound);
        return nullptr;
    }
    return static_cast<AsynchDeviceBase*>(device);
}

AsynchFile* FileSystem::OpenAsynchFile(const char* text) {
    char expanded[kTextMax + 1];
    if (!Expand(text, expanded, sizeof expanded)) {
        RefuseLongPath();
        return nullptr;
    }
    uint32_t rootLength = 0;
    Device* device = FindDevice(expanded, &rootLength, kModeRead);
    if (device == nullptr || device->GetTypeName() != AsynchDeviceBase::kTypeAsynch) {
        SetErrorCode(ErrorCode::DeviceNotFound);
        return nullptr;
    }
    device->RewriteSeparators(expanded);
    File* file = device->Open(expanded, rootLength, AsynchFile::kMode);
    if (file != nullptr)
        Notify(kFileOpened, reinterpret_cast<uintptr_t>(file));
    return static_cast<AsynchFile*>(file);
}

bool FileSystem::GetNativeAttributes(const char* text, uint32_t* attributes) {
    char expanded[kTextMax + 1];
    if (!Expand(text, expanded, sizeof expanded)) {
        *attributes = 0;
        return RefuseLongPath();
    }
    uint32_t rootLength = 0;
    bool lacked = false;
    Device* device = FindDevice(expanded, &rootLength, *attributes, &lacked);
    if (device == nullptr) {
        SetErrorCode(LookupFailure(lacked));
        *attributes = 0;
        return false;
    }
    device->RewriteSeparators(expanded);
    return device->NativeAttributes(expanded, 0, attributes);
}

} // namespace Kestle
