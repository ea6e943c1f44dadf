#pragma once
// The asynchronous file device: a read-only device (capability mask 169) whose
// callers submit reads that name a file position and a destination (or none, the
// data then stays in cache blocks), and later collect the result by request id or
// receive a completion callback on the device's own thread "Kestle::AsynchDevice".
// One request is in progress at a time; queued requests run high priority first,
// each priority in arrival order. Native reads go through a Platform::Aio::Reader,
// which tests replace to hold a read in progress and to order completions.

#include "kestle/containers/intrusivetree.h"
#include "kestle/file/device.h"
#include "kestle/thread/event.h"
#include "kestle/thread/thread.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Platform::Aio {
class Reader;
}

namespace Kestle {

class AsynchDevice;
class AsynchFile;
struct AsynchRequest;
struct CacheBlock;

// A piece of a finished read: where its bytes are and the cache block it pins.
struct TransferNode {
    TransferNode* next;
    uint32_t length;
    uint8_t* data;
    CacheBlock* block; // null when the bytes are in the caller's destination
};

// Copies up to count bytes from node to node; returns the bytes copied.
uint32_t ReadTransferNodes(const TransferNode* chain, void* destination, uint32_t count);
// Drops count bytes from the front: whole nodes go to released (to be handed back
// with ReleaseNodes), the first remaining one is shortened. Returns the new front.
TransferNode* SkipTransferNodes(TransferNode* chain, uint32_t count, TransferNode** released);

// Called on the device thread, outside the device lock, once per finished request
// that named it; the chain belongs to the callback (hand it back with ReleaseNodes).
using AsynchCallback = void (*)(TransferNode* chain, void* context, uint32_t id, ErrorCode code);

enum AsynchPriority : uint32_t { kPriorityNormal = 0, kPriorityHigh = 1 };

// The global I/O mode word (1 at start): at 2, direct reads need at least half a
// cache block to go straight into the destination.
uint32_t GetAsynchIoMode();
void SetAsynchIoMode(uint32_t mode);

struct AsynchConfig {
    uint32_t sectorSize = 512;        // destinations of direct reads are aligned to it
    uint32_t blockAlignment = 2048;   // positions and sizes of direct reads are multiples
    uint32_t cacheBlockSize = 2048 * 64;
    int32_t cacheBlocks = 0;          // -1: grow on demand, two blocks first, doubling
    uint32_t transferNodes = 32;
    uint32_t requests = 64;
    uint32_t requestGrowth = 0;       // 0: the pool never grows
    uint32_t retries = 2;
    bool retryForever = false;
    bool sharedOpens = true;
    int32_t threadPriority = 1;
    uint32_t wakePeriod = 0;          // milliseconds; 0 waits without time-out
    const char* roots = nullptr;      // NUL-separated list; null: the system's drive roots
    uint32_t reserved = 150;          // kept as configured; no behaviour depends on it
};

struct AsynchStatistics {
    uint64_t requestsNormal = 0;
    uint64_t requestsHigh = 0;
    uint64_t cancels = 0;
    uint64_t unknownCollects = 0;
    uint64_t failures[28] = {};       // by error code
    uint64_t bytesRead = 0;
    uint64_t busyMilliseconds = 0;
    uint32_t maxRequests = 0;
    uint32_t maxCacheBlocks = 0;
    uint64_t seekDistance = 0;
    // Filled by the snapshot.
    uint32_t requestsInUse = 0;
    uint32_t nodesInUse = 0;
    uint64_t cacheBytes = 0;
    uint64_t millisecondsSinceClear = 0;
};

// One native open shared by every file of the same name.
struct SharedNative : IntrusiveTreeNode {
    SharedNative* nextSameCrc = nullptr; // the second list: names whose CRC was taken
    uint64_t size = 0;
    uint64_t baseOffset = 0;
    intptr_t handle = 0;
    int32_t references = 0;
    uint32_t crc = 0;
    char name[256] = {};
};

class AsynchDeviceBase : public Device {
public:
    static const char kTypeAsynch[]; // "Asynch"
    static constexpr uint32_t kCapabilities = 169; // R, B, O, D

    AsynchDeviceBase(const char* displayName, Allocator* allocator) :
        Device(kTypeAsynch, kCapabilities, displayName, allocator) {}

    // 169 for every name the file status finds, false otherwise.
    bool NativeAttributes(const char* nativeName, uint32_t unused, uint32_t* attributes) override;
    uint32_t GetDeviceId() override;

    virtual bool NativeOpen(const char* nativeName, uint64_t* size, uint64_t* baseOffset, intptr_t* handle) = 0;
    virtual void NativeClose(intptr_t handle) = 0;
    virtual bool StartNativeRead(AsynchRequest* request) = 0;
    virtual void BeforeCompletion() {}
    virtual void CancelNativeRead() {}
    virtual ErrorCode NativeResult(uint32_t* bytes) = 0;
    virtual void Idle() {}
    virtual void RunCallbacks() = 0;
    virtual bool IsNativeReadDone() = 0;
};

class AsynchDevice : public AsynchDeviceBase {
public:
    static constexpr char kDisplayName[] = "AsynchDevice";
    static constexpr char kThreadName[] = "Kestle::AsynchDevice";
    static constexpr uint32_t kNameMax = 255;
    static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

    // Request states.
    enum State : uint32_t {
        kFree = 0,
        kQueuedNormal = 1,
        kQueuedHigh = 2,
        kInProgress = 3,
        kFinished = 4,
        kCallbackPending = 5,
        kAborted = 6,
    };

    // reader: null uses the system's reader (owned by the device). Registers with the
    // file system when one is given, and starts the device thread.
    AsynchDevice(FileSystem* fileSystem, const AsynchConfig& config, Platform::Aio::Reader* reader = nullptr,
                 Allocator* allocator = nullptr);
    ~AsynchDevice() override;

    // False when the pools, the event or the thread could not be made.
    bool IsReady() const { return m_ready; }

    File* Open(const char* nativeName, uint32_t rootLength, uint32_t mode) override;
    void Close(File* file) override;
    File* OpenFile(const char* nativeName, uint32_t rootLength, uint32_t mode) { return Open(nativeName, rootLength, mode); }
    void CloseFile(File* file) { Close(file); }

    // The request id, or 0 with the code reported through the device.
    uint32_t Submit(AsynchFile* file, void* destination, uint32_t size, uint64_t position, AsynchCallback callback,
                    void* context, uint32_t priority);
    // See the class comment; an unknown or stale id gives null, TimeOut and true.
    bool Collect(uint32_t id, TransferNode** out, uint32_t waitMilliseconds);
    // Returns whether the aborted request was reading unaligned into a destination.
    bool Cancel(uint32_t id, bool abortInProgress);
    // file null: every request. With wait, returns once none of them is in progress.
    void CancelAll(AsynchFile* file, bool wait, bool abortInProgress);
    void ReleaseNodes(TransferNode* chain);
    void DropCache(AsynchFile* file);
    // Unregisters, stops the thread and frees the pools.
    void Stop();

    void GetStatistics(AsynchStatistics* out);
    void ClearStatistics();
    // Replaces the result of every native read (Ok restores normal reads).
    void SetForcedError(ErrorCode code) { m_forcedError.store(static_cast<uint32_t>(code)); }

    const AsynchConfig& GetConfig() const { return m_config; }
    // Adds to a file's bytes-read total under the device lock: several threads may
    // submit on one file.
    void AddBytesRead(AsynchFile* file, uint64_t bytes);
    uint32_t GetState(uint32_t id);
    uint32_t GetFreeRequestCount();
    uint32_t GetNodesInUse();
    Thread* GetThread() { return &m_thread; }

    // The default asynchronous device: the first one constructed, until it goes.
    static AsynchDevice* GetDefault();

    bool NativeOpen(const char* nativeName, uint64_t* size, uint64_t* baseOffset, intptr_t* handle) override;
    void NativeClose(intptr_t handle) override;
    bool StartNativeRead(AsynchRequest* request) override;
    void CancelNativeRead() override;
    ErrorCode NativeResult(uint32_t* bytes) override;
    void RunCallbacks() override;
    bool IsNativeReadDone() override;

private:
    class DeviceThread : public PlatformThread {
    public:
        explicit DeviceThread(AsynchDevice* device) : m_device(device) {}
        void Run() override { m_device->ThreadLoop(); }

    private:
        AsynchDevice* m_device;
    };

    struct RequestList {
        AsynchRequest* head = nullptr;
        AsynchRequest* tail = nullptr;
        void PushBack(AsynchRequest* request);
        void Remove(AsynchRequest* request);
        AsynchRequest* PopFront();
    };

    struct NodePool;

    void ThreadLoop();
    static void WakeFromReader(void* context);

    bool GrowRequests();
    AsynchRequest* TakeRequest();
    void FreeRequest(AsynchRequest* request);
    AsynchRequest* Lookup(uint32_t id);
    RequestList* ListOf(AsynchRequest* request);

    TransferNode* TakeNode();
    CacheBlock* FindCacheBlock(SharedNative* owner, uint64_t position);
    CacheBlock* TakeCacheBlock();
    void EmptyCacheBlock(CacheBlock* block);
    void MoveToRecent(CacheBlock* block);

    // Under the device lock.
    void StartRequest(AsynchRequest* request);
    void AdvanceActive();
    bool IssueNative();
    void FinishRequest(AsynchRequest* request);
    void FailRequest(AsynchRequest* request, ErrorCode code);
    void StartNext();
    void Completion();
    bool IsDeviceThread();

    SharedNative* OpenShared(const char* name, uint32_t crc);
    void ReleaseShared(SharedNative* shared);

    AsynchConfig m_config;
    Platform::Aio::Reader* m_reader;
    bool m_ownsReader = false;
    bool m_ready = false;
    std::atomic<bool> m_stop{false};
    bool m_stopped = false;
    Event m_deviceEvent; // auto-reset: a native read completed or callbacks wait
    DeviceThread m_thread;

    // Request pool: at most 16 blocks; ids carry the block and the index.
    static constexpr uint32_t kMaxBlocks = 16;
    static constexpr uint32_t kMaxBlockSize = 4096;
    AsynchRequest* m_blocks[kMaxBlocks] = {};
    uint32_t m_blockSizes[kMaxBlocks] = {};
    uint32_t m_blockCount = 0;
    uint32_t m_nextGrowth = 0;
    RequestList m_free;
    RequestList m_normal;
    RequestList m_high;
    RequestList m_collect;
    RequestList m_callbacks;
    uint32_t m_requestsInUse = 0;

    // The request in progress and where its native read stands.
    AsynchRequest* m_active = nullptr;
    uint64_t m_activePosition = 0;
    uint32_t m_activeRemaining = 0;
    uint8_t* m_activeCursor = nullptr;
    uint32_t m_retry = 0;
    CacheBlock* m_fillBlock = nullptr;  // the block a native read fills, null for direct
    uint8_t* m_nativeBuffer = nullptr;
    uint32_t m_nativeSize = 0;
    uint64_t m_nativePosition = 0;
    intptr_t m_nativeHandle = 0;
    bool m_nativeInFlight = false;
    uint64_t m_lastNativeEnd = 0;
    intptr_t m_lastNativeHandle = 0;
    std::atomic<uint32_t> m_forcedError{0};
    ErrorCode m_lastOpenError = ErrorCode::Ok;

    NodePool* m_nodes = nullptr;

    CacheBlock* m_cacheHead = nullptr; // least recently used first
    CacheBlock* m_cacheTail = nullptr;
    uint32_t m_cacheCount = 0;

    IntrusiveTree m_sharedTree;
    SharedNative* m_sameCrc = nullptr;

    AsynchStatistics m_statistics;
    uint64_t m_clearedAt = 0;
    uint64_t m_busySince = 0;
};

class AsynchFile : public File {
public:
    static constexpr uint32_t kMode = 0x29; // read, B, random access

    AsynchFile(AsynchDevice* device, SharedNative* shared, uint32_t crc);
    ~AsynchFile() override;

    // The synchronous read of every file stays beside the asynchronous forms.
    using File::Read;

    uint32_t ReadAt(void* destination, uint32_t size, uint64_t position, AsynchCallback callback, void* context,
                    uint32_t priority);
    // At the current position, which advances by the size.
    uint32_t Read(void* destination, uint32_t size, AsynchCallback callback, void* context, uint32_t priority);
    uint32_t ReadCachedAt(uint32_t size, uint64_t position, AsynchCallback callback, void* context,
                          uint32_t priority);
    uint32_t ReadCached(uint32_t size, AsynchCallback callback, void* context, uint32_t priority);
    TransferNode* ReadCachedBlocking(uint32_t size, uint64_t position);
    bool Collect(uint32_t id, TransferNode** out, uint32_t waitMilliseconds);

    uint64_t GetPosition() const { return m_position; }
    uint64_t GetFileSize() const { return m_size; }
    uint64_t GetBaseOffset() const { return m_baseOffset; }
    uint64_t GetRoundedSize() const { return m_roundedSize; }
    SharedNative* GetShared() const { return m_shared; }
    uint32_t GetNameCrc() const { return m_crc; }

protected:
    bool RawRead(void* buffer, uint32_t size, uint32_t* count) override;
    bool RawWrite(const void* buffer, uint32_t size, uint32_t* count) override;
    bool RawGetRemaining(uint64_t* remaining) override;
    bool RawSeek(uint64_t position) override;
    bool RawTell(uint64_t* position) override;
    uint64_t RawGetSize() override { return m_size; }
    bool RawIsAtEnd() override { return m_position == m_size; }

private:
    friend class AsynchDevice;
    AsynchDevice* Owner() const { return static_cast<AsynchDevice*>(m_device); }
    uint32_t SubmitAt(void* destination, uint32_t size, uint64_t position, AsynchCallback callback, void* context,
                      uint32_t priority);

    float m_reserved[2] = {0.0f, 0.0f};
    uint64_t m_position = 0;
    uint64_t m_size;
    uint64_t m_baseOffset;
    uint64_t m_roundedSize;
    SharedNative* m_shared;
    uint32_t m_crc;
};

} // namespace Kestle
