#pragma once
// The data access object over archives. The registry's lock guards the entries
// and their counts; the main archive and the streaming calls belong to one
// loading thread at a time. An id the registry does not hold (never handed out,
// or closed) is answered with false, 0 or nothing: ids are never reused.

#include "app/dataaccess.h"
#include "engine/archive/bigfileasynchstream.h"
#include "kestle/containers/smallarray.h"

class BigFileDataAccess : public DataAccess {
public:
    // Working buffers of the normal-priority stream.
    static constexpr uint32_t kStreamChunkBytes = 262144;
    static constexpr uint32_t kNormalStreamBytes = 10 * kStreamChunkBytes;
    static constexpr uint32_t kHighStreamBytes = 131072;
    // Longest archive name before its file name is formed.
    static constexpr uint32_t kFileNameChars = 127;

    BigFileDataAccess();
    ~BigFileDataAccess() override;

    // Lower-cased, cut at 255 characters; with a parent its address follows in full.
    static void NormaliseName(const char* name, const BigFile* parent, String* out);
    // "Data<name>.forge", or ".iforge" for incremental fast-load data; the name up
    // to its first "(".
    static void FormArchiveFileName(const char* name, int32_t dataType, char* out, uint32_t size);

    bool IsIdle() override;
    void OpenMainArchive(const char* path, bool* failed) override;
    void OpenDefaultMainArchive(bool* failed) override;
    void CloseMainArchive(const char* name, int32_t* result) override;
    void CloseMainArchive(int32_t* result) override;
    bool IsMainArchiveReady() override { return true; }
    void OnMainArchiveOpened() override {}
    void GetMainArchivePath(String* out) override;
    void OnMainArchiveClosed() override {}
    bool IsMainArchivePatched() override { return true; }
    void OnFrameStart() override {}
    bool ReadMainArchiveFile(uint32_t key, BigArray<uint8_t>* out) override;
    bool FileExists(const char* name) override;
    bool QueryMainArchive(int32_t value) override;
    bool IsArchiveKnown(const char* name, int32_t dataType) override;
    void OpenArchive(const char* name, int32_t dataType, int32_t ignored, bool deferOpen, int32_t* id) override;
    void OpenArchive(BigFile* parent, const char* name, int32_t dataType, int32_t ignored, bool deferOpen,
                     int32_t* id) override;
    void CloseArchive(int32_t id) override;
    void ForceCloseArchive(int32_t id) override;
    ArchiveEntry* AcquireArchive(int32_t id) override;
    bool HasFile(int32_t id, uint32_t key) override;
    void ReadFile(int32_t id, uint32_t key, BigArray<uint8_t>* out) override;
    void ReadFilePart(int32_t id, uint32_t key, uint32_t offset, uint32_t length, BigArray<uint8_t>* out) override;
    void GetIndexCount(int32_t id, uint32_t table, uint32_t* count) override;
    uint32_t GetFileSize(int32_t id, uint32_t key) override;
    int32_t GetArchiveValue(int32_t id) override;
    void ReloadArchive(int32_t id) override;
    void StartStreaming(int32_t archiveId, int32_t argument, int32_t priority) override;
    bool ReadStream(uint32_t length, BigArray<uint8_t>* out) override;
    void FeedStream(int32_t value) override;
    void EndStreaming(int32_t id, int32_t value) override;
    void QueueRead(int32_t id, const BigFileReadRequest* request, int32_t priority, bool acquire,
                   int32_t value) override;
    void CancelRead(int32_t id, const BigFileReadRequest* request, int32_t priority) override;
    void InitStreaming(int32_t value) override;
    void FindRequestArchive(int32_t priority, const BigFileReadRequest* request, int32_t* id) override;

    // Inspection for tools and tests.
    BigFile* GetMainArchive() const { return m_mainArchive; }
    uint32_t GetEntryCount();
    int32_t GetRefCount(int32_t id);
    BigFileAsynchStream& GetStream(int32_t priority) { return m_streams[ClampPriority(priority)]; }
    int32_t GetCurrentStream() const { return m_currentStream; }
    int32_t GetStreamArgument() const { return m_streamArgument; }
    int32_t GetStreamArchive() const { return m_streamArchive; }

private:
    static int32_t ClampPriority(int32_t priority) {
        return priority == DataStreaming_HighPriority ? DataStreaming_HighPriority : DataStreaming_NormalPriority;
    }
    // Under the lock.
    ArchiveEntry* FindEntry(int32_t id) const;
    void CloseArchive(int32_t id, bool force);
    static void OnStreamCompleted(void* user, const BigFileReadRequest* request, BigFile* archive);

    BigFile* m_mainArchive = nullptr;
    bool m_mainArchiveOpen = false;
    int32_t m_nextId = -1;
    SmallArray<ArchiveEntry*> m_entries;
    Kestle::CriticalSection m_lock;
    BigFileAsynchStream m_streams[DataStreaming_NumberOfPriorities];
    int32_t m_currentStream = 0;
    int32_t m_streamArgument = 0;
    int32_t m_streamArchive = -1;
};
