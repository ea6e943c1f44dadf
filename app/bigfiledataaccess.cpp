#include "app/bigfiledataaccess.h"

#include "app/systeminit.h"
#include "engine/archive/bigfile.h"
#include "kestle/memory/memallochelper.h"
#include "kestle/thread/scopedlock.h"
#include "platform/file/diskops.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

// Normalised names are cut here before a parent's address is added.
constexpr uint32_t kNameBufferSize = 256;

void DestroyArchiveEntry(ArchiveEntry* entry) {
    if (entry->archive)
        entry->archive->Release();
    System::Memory::DeleteObject(entry);
}

} // namespace

BigFileDataAccess::BigFileDataAccess() {
    m_entries.SetKeepOrder(true);
    m_constructed = 1;
}

BigFileDataAccess::~BigFileDataAccess() {
    if (m_mainArchiveOpen && m_mainArchive)
        m_mainArchive->Release();
    m_mainArchive = nullptr;
    for (uint32_t i = 0; i < m_entries.GetSize(); ++i)
        DestroyArchiveEntry(m_entries[i]);
    m_entries.FreeStorage();
}

void BigFileDataAccess::NormaliseName(const char* name, const BigFile* parent, String* out) {
    char lowered[kNameBufferSize];
    std::snprintf(lowered, sizeof lowered, "%s", name ? name : "");
    for (char* c = lowered; *c; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        if (u >= 'A' && u <= 'Z')
            *c = static_cast<char>(u - 'A' + 'a');
    }
    if (!parent) {
        out->Assign(lowered);
        return;
    }
    // The whole address: two parents never share an entry.
    char withParent[kNameBufferSize + 32];
    std::snprintf(withParent, sizeof withParent, "%s(0x%08" PRIxPTR ")", lowered, reinterpret_cast<uintptr_t>(parent));
    out->Assign(withParent);
}

void BigFileDataAccess::FormArchiveFileName(const char* name, int32_t dataType, char* out, uint32_t size) {
    char base[kFileNameChars + 1];
    std::snprintf(base, sizeof base, "%s", name ? name : "");
    if (char* open = std::strchr(base, '('))
        *open = '\0';
    std::snprintf(out, size, "Data%s.%sforge", base, dataType == BigFileDataType_FastloadIncremental ? "i" : "");
}

ArchiveEntry* BigFileDataAccess::FindEntry(int32_t id) const {
    if (id < 0)
        return nullptr;
    for (uint32_t i = 0; i < m_entries.GetSize(); ++i)
        if (m_entries[i]->id == id)
            return m_entries[i];
    return nullptr;
}

bool BigFileDataAccess::IsIdle() {
    if (!m_mainArchive)
        return true;
    uint32_t pending = 0, queued = 0;
    m_mainArchive->GetBusyCounters(&pending, &queued);
    return pending <= 10 && queued <= 10;
}

void BigFileDataAccess::OpenMainArchive(const char* path, bool* failed) {
    BigFile* archive = BigFile::Create();
    if (m_mainArchive)
        m_mainArchive->Release();
    m_mainArchive = archive;
    m_mainArchiveOpen = true;
    if (archive && archive->Open(path)) {
        archive->LoadIndex();
        *failed = false;
        return;
    }
    if (archive)
        archive->Release();
    m_mainArchive = nullptr;
    *failed = true;
}

void BigFileDataAccess::OpenDefaultMainArchive(bool* failed) { OpenMainArchive(kDefaultMainArchive, failed); }

void BigFileDataAccess::CloseMainArchive(const char*, int32_t* result) { CloseMainArchive(result); }

void BigFileDataAccess::CloseMainArchive(int32_t* result) {
    if (m_mainArchive)
        m_mainArchive->Release();
    m_mainArchive = nullptr;
    *result = 0;
}

void BigFileDataAccess::GetMainArchivePath(String* out) {
    if (m_mainArchive)
        out->Assign(m_mainArchive->GetPath());
    else
        out->Clear();
}

bool BigFileDataAccess::ReadMainArchiveFile(uint32_t key, BigArray<uint8_t>* out) {
    return m_mainArchive && m_mainArchive->ReadFile(key, out);
}

bool BigFileDataAccess::FileExists(const char* name) {
    if (!name || !*name)
        return false;
    Platform::DiskOps::Attributes attributes{};
    if (Platform::DiskOps::GetAttributes(name, &attributes) && !attributes.isDirectory)
        return true;
    char path[4096];
    const int n = std::snprintf(path, sizeof path, "%s%s", System::GetExecutableFolder(), name);
    if (n < 0 || size_t(n) >= sizeof path)
        return false;
    return Platform::DiskOps::GetAttributes(path, &attributes) && !attributes.isDirectory;
}

bool BigFileDataAccess::QueryMainArchive(int32_t value) { return m_mainArchive && m_mainArchive->Query(value); }

bool BigFileDataAccess::IsArchiveKnown(const char* name, int32_t dataType) {
    String normalised;
    NormaliseName(name, nullptr, &normalised);
    {
        Kestle::ScopedLock lock(&m_lock);
        for (uint32_t i = 0; i < m_entries.GetSize(); ++i)
            if (!m_entries[i]->name.IsEmpty() && std::strcmp(m_entries[i]->name.CStr(), normalised.CStr()) == 0)
                return true;
    }
    char fileName[kFileNameChars + 16];
    FormArchiveFileName(name, dataType, fileName, sizeof fileName);
    return FileExists(fileName);
}

void BigFileDataAccess::OpenArchive(const char* name, int32_t dataType, int32_t ignored, bool deferOpen, int32_t* id) {
    OpenArchive(nullptr, name, dataType, ignored, deferOpen, id);
}

void BigFileDataAccess::OpenArchive(BigFile* parent, const char* name, int32_t dataType, int32_t, bool deferOpen,
                                    int32_t* id) {
    String normalised;
    NormaliseName(name, parent, &normalised);
    Kestle::ScopedLock lock(&m_lock);
    for (uint32_t i = 0; i < m_entries.GetSize(); ++i) {
        ArchiveEntry* entry = m_entries[i];
        if (!entry->name.IsEmpty() && std::strcmp(entry->name.CStr(), normalised.CStr()) == 0) {
            *id = entry->id;
            ++entry->refCount;
            return;
        }
    }
    // The id is spent even when the entry cannot be made: ids are never reused.
    ++m_nextId;
    *id = kNoArchive;
    ArchiveEntry* entry = System::Memory::NewObject<ArchiveEntry>(nullptr);
    if (!entry)
        return;
    entry->archive = BigFile::Create();
    if (!entry->archive || !entry->name.Assign(normalised.Data())) {
        DestroyArchiveEntry(entry);
        return;
    }
    entry->id = m_nextId;
    if (parent)
        entry->archive->SetParent(parent);
    char fileName[kFileNameChars + 16];
    FormArchiveFileName(name, dataType, fileName, sizeof fileName);
    const uint32_t before = m_entries.GetSize();
    if (m_entries.PushBack(entry) == before) {
        DestroyArchiveEntry(entry);
        return;
    }
    *id = entry->id;
    if (deferOpen) {
        entry->archive->SetPath(fileName);
        entry->archive->OpenDeferred();
    } else {
        entry->archive->Open(fileName);
    }
}

void BigFileDataAccess::CloseArchive(int32_t id, bool force) {
    ArchiveEntry* removed = nullptr;
    {
        Kestle::ScopedLock lock(&m_lock);
        for (uint32_t i = 0; i < m_entries.GetSize(); ++i) {
            ArchiveEntry* entry = m_entries[i];
            if (entry->id != id)
                continue;
            if (force)
                entry->refCount = 0;
            else if (--entry->refCount > 0)
                return;
            m_entries.Remove(i);
            removed = entry;
            break;
        }
    }
    if (removed)
        DestroyArchiveEntry(removed);
}

void BigFileDataAccess::CloseArchive(int32_t id) { CloseArchive(id, false); }

void BigFileDataAccess::ForceCloseArchive(int32_t id) { CloseArchive(id, true); }

ArchiveEntry* BigFileDataAccess::AcquireArchive(int32_t id) {
    Kestle::ScopedLock lock(&m_lock);
    ArchiveEntry* entry = FindEntry(id);
    if (entry)
        ++entry->refCount;
    return entry;
}

bool BigFileDataAccess::HasFile(int32_t id, uint32_t key) {
    Kestle::ScopedLock lock(&m_lock);
    ArchiveEntry* entry = FindEntry(id);
    uint32_t size = 0;
    return entry && entry->archive->FindFile(key, &size);
}

void BigFileDataAccess::ReadFile(int32_t id, uint32_t key, BigArray<uint8_t>* out) {
    Kestle::ScopedLock lock(&m_lock);
    ArchiveEntry* entry = FindEntry(id);
    if (!entry) {
        out->ForceSize(0);
        return;
    }
    BigArray<uint8_t> bytes;
    if (entry->archive->ReadFile(key, &bytes))
        *out = static_cast<BigArray<uint8_t>&&>(bytes);
    else
        out->ForceSize(0);
}

void BigFileDataAccess::ReadFilePart(int32_t id, uint32_t key, uint32_t offset, uint32_t length,
                                     BigArray<uint8_t>* out) {
    Kestle::ScopedLock lock(&m_lock);
    out->ForceSize(0);
    ArchiveEntry* entry = FindEntry(id);
    if (!entry || length == 0 || !out->Reserve(length))
        return;
    const uint32_t read = entry->archive->ReadFilePart(key, offset, length, out->GetData());
    out->ForceSize(read < length ? read : length);
}

void BigFileDataAccess::GetIndexCount(int32_t id, uint32_t table, uint32_t* count) {
    Kestle::ScopedLock lock(&m_lock);
    ArchiveEntry* entry = FindEntry(id);
    *count = (entry && table < BigFile::kIndexTables) ? entry->archive->GetIndexCount(table) : 0;
}

uint32_t BigFileDataAccess::GetFileSize(int32_t id, uint32_t key) {
    Kestle::ScopedLock lock(&m_lock);
    ArchiveEntry* entry = FindEntry(id);
    uint32_t size = 0;
    if (!entry || !entry->archive->FindFile(key, &size))
        return 0;
    return size;
}

int32_t BigFileDataAccess::GetArchiveValue(int32_t id) {
    Kestle::ScopedLock lock(&m_lock);
    ArchiveEntry* entry = FindEntry(id);
    return entry ? entry->archive->GetValue() : 0;
}

void BigFileDataAccess::ReloadArchive(int32_t id) {
    ArchiveEntry* entry = AcquireArchive(id);
    if (!entry)
        return;
    if (!entry->archive->IsOpen()) {
        entry->archive->Reopen();
        entry->archive->LoadIndex();
        for (BigFileAsynchStream& stream : m_streams)
            stream.Flush();
    }
    CloseArchive(id);
}

void BigFileDataAccess::StartStreaming(int32_t archiveId, int32_t argument, int32_t priority) {
    m_currentStream = ClampPriority(priority);
    m_streamArgument = argument;
    m_streamArchive = archiveId;
    m_streams[m_currentStream].Start(argument);
}

bool BigFileDataAccess::ReadStream(uint32_t length, BigArray<uint8_t>* out) {
    return m_streams[m_currentStream].Read(length, out);
}

void BigFileDataAccess::FeedStream(int32_t value) { m_streams[m_currentStream].Feed(value); }

void BigFileDataAccess::EndStreaming(int32_t id, int32_t value) {
    m_streams[m_currentStream].EndRequest(value);
    m_streamArchive = -1;
    m_streamArgument = 0;
    CloseArchive(id);
}

void BigFileDataAccess::QueueRead(int32_t id, const BigFileReadRequest* request, int32_t priority, bool acquire,
                                  int32_t value) {
    BigFile* archive = nullptr;
    {
        // The lookup only: a concurrent open may move the registry's storage.
        Kestle::ScopedLock lock(&m_lock);
        ArchiveEntry* entry = FindEntry(id);
        if (!entry)
            return;
        if (acquire)
            ++entry->refCount;
        archive = entry->archive;
    }
    m_streams[ClampPriority(priority)].Queue(request, archive, acquire, value);
}

void BigFileDataAccess::CancelRead(int32_t id, const BigFileReadRequest* request, int32_t priority) {
    m_streams[ClampPriority(priority)].Cancel(request);
    CloseArchive(id);
}

void BigFileDataAccess::OnStreamCompleted(void* user, const BigFileReadRequest*, BigFile* archive) {
    auto* self = static_cast<BigFileDataAccess*>(user);
    Kestle::ScopedLock lock(&self->m_lock);
    for (uint32_t i = 0; i < self->m_entries.GetSize(); ++i)
        if (self->m_entries[i]->archive == archive)
            ++self->m_entries[i]->refCount;
}

void BigFileDataAccess::InitStreaming(int32_t value) {
    m_streams[DataStreaming_NormalPriority].Init(kNormalStreamBytes, kStreamChunkBytes, value);
    m_streams[DataStreaming_NormalPriority].SetCompletionCallback(&OnStreamCompleted, this);
    m_streams[DataStreaming_HighPriority].Init(kHighStreamBytes, kHighStreamBytes, value);
}

void BigFileDataAccess::FindRequestArchive(int32_t priority, const BigFileReadRequest* request, int32_t* id) {
    *id = kNoArchive;
    BigFile* archive = m_streams[ClampPriority(priority)].FindRequestArchive(request);
    if (!archive)
        return;
    Kestle::ScopedLock lock(&m_lock);
    for (uint32_t i = 0; i < m_entries.GetSize(); ++i) {
        if (m_entries[i]->archive == archive) {
            *id = m_entries[i]->id;
            return;
        }
    }
}

uint32_t BigFileDataAccess::GetEntryCount() {
    Kestle::ScopedLock lock(&m_lock);
    return m_entries.GetSize();
}

int32_t BigFileDataAccess::GetRefCount(int32_t id) {
    Kestle::ScopedLock lock(&m_lock);
    ArchiveEntry* entry = FindEntry(id);
    return entry ? entry->refCount : 0;
}
