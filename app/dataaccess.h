#pragma once
// The one object through which game content is read: the main archive, a registry
// of further archives opened by name and addressed by small integer ids, and two
// asynchronous read streams, one per streaming priority. Created by the system's
// start-up and destroyed by its shutdown.

#include "engine/archive/archivetypes.h"
#include "kestle/containers/bigarray.h"
#include "kestle/containers/string.h"
#include "kestle/thread/criticalsection.h"

#include <cstdint>

class BigFile;
struct BigFileReadRequest;

// One archive of the registry, alive while its count is above 0.
struct ArchiveEntry {
    String name;  // the normalised name
    int32_t id = -1;
    BigFile* archive = nullptr;  // one reference held
    int32_t refCount = 1;
};

class DataAccess {
public:
    static constexpr int32_t kNoArchive = -1;
    static constexpr const char* kDefaultMainArchive = "KESTRIN2.FORGE";

    // The one object; null before Create, when its allocation failed, and after Destroy.
    static DataAccess* Get();
    static DataAccess* Create();
    static void Destroy();

    DataAccess();
    virtual ~DataAccess();
    DataAccess(const DataAccess&) = delete;
    DataAccess& operator=(const DataAccess&) = delete;

    virtual bool IsIdle() = 0;
    virtual void OpenMainArchive(const char* path, bool* failed) = 0;
    virtual void OpenDefaultMainArchive(bool* failed) = 0;
    virtual void CloseMainArchive(const char* name, int32_t* result) = 0;
    virtual void CloseMainArchive(int32_t* result) = 0;
    virtual bool IsMainArchiveReady() = 0;
    virtual void OnMainArchiveOpened() = 0;
    virtual void GetMainArchivePath(String* out) = 0;
    virtual void OnMainArchiveClosed() = 0;
    virtual bool IsMainArchivePatched() { return false; }
    virtual void OnFrameStart() = 0;
    virtual void OnFrameEnd() {}
    virtual bool ReadMainArchiveFile(uint32_t key, BigArray<uint8_t>* out) = 0;
    virtual bool FileExists(const char* name) = 0;
    virtual bool QueryMainArchive(int32_t value) = 0;
    virtual bool IsArchiveKnown(const char* name, int32_t dataType) = 0;
    virtual void OpenArchive(const char* name, int32_t dataType, int32_t ignored, bool deferOpen, int32_t* id) = 0;
    virtual void OpenArchive(BigFile* parent, const char* name, int32_t dataType, int32_t ignored, bool deferOpen,
                             int32_t* id) = 0;
    virtual void CloseArchive(int32_t id) = 0;
    virtual void ForceCloseArchive(int32_t id) = 0;
    virtual ArchiveEntry* AcquireArchive(int32_t id) = 0;
    virtual bool HasFile(int32_t id, uint32_t key) = 0;
    virtual void ReadFile(int32_t id, uint32_t key, BigArray<uint8_t>* out) = 0;
    virtual void ReadFilePart(int32_t id, uint32_t key, uint32_t offset, uint32_t length, BigArray<uint8_t>* out) = 0;
    // Entries of one of the archive's six index tables (0-5).
    virtual void GetIndexCount(int32_t id, uint32_t table, uint32_t* count) = 0;
    virtual uint32_t GetFileSize(int32_t id, uint32_t key) = 0;
    virtual int32_t GetArchiveValue(int32_t) { return 0; }
    virtual void ReloadArchive(int32_t) {}
    virtual void StartStreaming(int32_t archiveId, int32_t argument, int32_t priority) = 0;
    virtual bool ReadStream(uint32_t length, BigArray<uint8_t>* out) = 0;
    virtual void FeedStream(int32_t value) = 0;
    virtual void EndStreaming(int32_t id, int32_t value) = 0;
    virtual void QueueRead(int32_t id, const BigFileReadRequest* request, int32_t priority, bool acquire,
                           int32_t value) = 0;
    virtual void OnReadQueued(int32_t, int32_t) {}
    virtual void CancelRead(int32_t id, const BigFileReadRequest* request, int32_t priority) = 0;
    virtual void OnReadCancelled() {}
    virtual void InitStreaming(int32_t value) = 0;
    virtual void FindRequestArchive(int32_t priority, const BigFileReadRequest* request, int32_t* id) = 0;
    virtual void OnLevelStart() {}
    virtual void OnLevelEnd() {}
    virtual void OnSuspend() {}
    virtual void OnResume() {}
    virtual void OnLowMemory() {}

    bool IsConstructed() const { return m_constructed != 0; }

protected:
    uint8_t m_constructed = 0;

    // Bookkeeping of the archive reader's own operations.
    struct PendingRecord {
        uintptr_t first;
        uintptr_t second;
    };
    static constexpr uint32_t kPendingReserve = 1000;
    BigArray<PendingRecord> m_pending;
    int32_t m_pendingIndex = -1;
    Kestle::CriticalSection m_pendingLock;
};
