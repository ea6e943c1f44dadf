#include "kestle/file/asynchdevice.h"

#include "kestle/file/diskdevice.h"
#include "kestle/file/filesystem.h"
#include "kestle/memory/memallochelper.h"
#include "kestle/text/textroutines.h"
#include "kestle/thread/scopedlock.h"
#include "kestle/thread/threadcontext.h"
#include "kestle/thread/timing.h"
#include "platform/aio/reader.h"
#include "platform/file/diskops.h"

#include <zlib.h>

#include <cstring>
#include <new>

namespace Kestle {

uint32_t NextDeviceId();

struct AsynchRequest {
    AsynchRequest* next = nullptr;
    AsynchRequest* previous = nullptr;
    uint64_t position = 0; // in the native file (file position + base offset)
    uint32_t id = 0;
    AsynchFile* file = nullptr;
    AsynchCallback callback = nullptr;
    void* context = nullptr;
    uint8_t* destination = nullptr;
    TransferNode* chain = nullptr;
    TransferNode* chainTail = nullptr;
    uint32_t state = AsynchDevice::kFree;
    uint8_t aligned = 0;
    ErrorCode error = ErrorCode::Ok;
    uint32_t size = 0;
    uint32_t priority = 0;
    Event event; // manual-reset: set when the request finishes or is freed
};

struct CacheBlock {
    CacheBlock* next = nullptr;
    CacheBlock* previous = nullptr;
    uint64_t start = ~uint64_t(0); // empty
    uint32_t length = 0;
    std::atomic<int32_t> useCount{0};
    uint32_t age = 0;
    uint8_t* data = nullptr;
    SharedNative* owner = nullptr;
};

struct AsynchDevice::NodePool {
    static constexpr uint32_t kMaxBatches = 64;
    CriticalSection lock;
    TransferNode* free = nullptr;
    void* batches[kMaxBatches] = {};
    uint32_t batchCount = 0;
    uint32_t batchSize = 32;
    uint32_t inUse = 0;
    uint32_t maxInUse = 0;
    Allocator* allocator = nullptr; // null: the engine default heap

    bool Grow() {
        if (batchCount == kMaxBatches)
            return false;
        auto* nodes =
            static_cast<TransferNode*>(System::Memory::AllocateBlock(batchSize * sizeof(TransferNode), allocator));
        if (nodes == nullptr)
            return false;
        batches[batchCount++] = nodes;
        for (uint32_t i = 0; i < batchSize; ++i) {
            nodes[i].next = free;
            free = &nodes[i];
        }
        return true;
    }
    TransferNode* Take() {
        ScopedLock hold(&lock);
        if (free == nullptr && !Grow())
            return nullptr;
        TransferNode* node = free;
        free = node->next;
        *node = TransferNode{nullptr, 0, nullptr, nullptr};
        if (++inUse > maxInUse)
            maxInUse = inUse;
        return node;
    }
    void Give(TransferNode* chain) {
        if (chain == nullptr)
            return;
        ScopedLock hold(&lock);
        while (chain != nullptr) {
            TransferNode* next = chain->next;
            chain->next = free;
            free = chain;
            --inUse;
            chain = next;
        }
    }
    ~NodePool() {
        for (uint32_t i = 0; i < batchCount; ++i)
            System::Memory::FreeBlock(batches[i]);
    }
};

namespace {

constexpr uint32_t kIdUpperStart = 0x8000;
std::atomic<uint32_t> g_ioMode{1};
std::atomic<AsynchDevice*> g_defaultDevice{nullptr};

uint64_t RoundToUnit(uint64_t value, uint64_t unit) { return (value + unit - 1) / unit * unit; }

bool NamesEqual(const char* a, const char* b, bool caseSensitive) {
    return caseSensitive ? std::strcmp(a, b) == 0 : StrCompareNoCase(a, b) == 0;
}

uint64_t Milliseconds() { return GetMicroseconds() / 1000; }

} // namespace

uint32_t GetAsynchIoMode() { return g_ioMode.load(); }
void SetAsynchIoMode(uint32_t mode) { g_ioMode.store(mode); }

const char AsynchDeviceBase::kTypeAsynch[] = "Asynch";

uint32_t ReadTransferNodes(const TransferNode* chain, void* destination, uint32_t count) {
    auto* out = static_cast<uint8_t*>(destination);
    uint32_t copied = 0;
    for (; chain != nullptr && copied < count; chain = chain->next) {
        const uint32_t step = chain->length < count - copied ? chain->length : count - copied;
        std::memcpy(out + copied, chain->data, step);
        copied += step;
    }
    return copied;
}

TransferNode* SkipTransferNodes(TransferNode* chain, uint32_t count, TransferNode** released) {
    TransferNode* dropped = nullptr;
    TransferNode* droppedTail = nullptr;
    while (chain != nullptr && count >= chain->length && count > 0) {
        count -= chain->length;
        TransferNode* next = chain->next;
        chain->next = nullptr;
        if (droppedTail != nullptr)
            droppedTail->next = chain;
        else
            dropped = chain;
        droppedTail = chain;
        chain = next;
    }
    if (chain != nullptr && count > 0) {
        chain->data += count;
        chain->length -= count;
    }
    if (released != nullptr)
        *released = dropped;
    return chain;
}

// ---------------------------------------------------------------------------------
// AsynchDeviceBase

bool AsynchDeviceBase::NativeAttributes(const char* nativeName, uint32_t, uint32_t* attributes) {
    Platform::DiskOps::Attributes native;
    if (!Platform::DiskOps::GetAttributes(nativeName, &native)) {
        *attributes = 0;
        return false;
    }
    *attributes = kCapabilities;
    return true;
}

uint32_t AsynchDeviceBase::GetDeviceId() {
    static const uint32_t id = NextDeviceId();
    return id;
}

// ---------------------------------------------------------------------------------
// Request lists

void AsynchDevice::RequestList::PushBack(AsynchRequest* request) {
    request->next = nullptr;
    request->previous = tail;
    if (tail != nullptr)
        tail->next = request;
    else
        head = request;
    tail = request;
}

void AsynchDevice::RequestList::Remove(AsynchRequest* request) {
    if (request->previous != nullptr)
        request->previous->next = request->next;
    else
        head = request->next;
    if (request->next != nullptr)
        request->next->previous = request->previous;
    else
        tail = request->previous;
    request->next = request->previous = nullptr;
}

AsynchRequest* AsynchDevice::RequestList::PopFront() {
    AsynchRequest* request = head;
    if (request != nullptr)
        Remove(request);
    return request;
}

// ---------------------------------------------------------------------------------
// Construction

AsynchDevice::AsynchDevice(FileSystem* fileSystem, const AsynchConfig& config, Platform::Aio::Reader* reader,
                           Allocator* allocator)
    : AsynchDeviceBase(kDisplayName, allocator), m_config(config), m_reader(reader), m_thread(this) {
    m_separator = '/';
    if (m_config.requests == 0)
        m_config.requests = 1;
    if (m_config.requests > kMaxBlockSize)
        m_config.requests = kMaxBlockSize;
    if (m_reader == nullptr) {
        m_reader = Platform::Aio::CreateSystemReader();
        m_ownsReader = true;
    }
    m_reader->SetWake(WakeFromReader, this);

    bool ready = m_deviceEvent.Create(false, true);
    m_nextGrowth = m_config.requestGrowth;
    // The first block is made whatever the growth setting.
    const uint32_t growth = m_nextGrowth;
    m_nextGrowth = m_config.requests;
    ready = GrowRequests() && ready;
    m_nextGrowth = growth;

    m_nodes = System::Memory::NewObject<NodePool>(allocator);
    if (m_nodes != nullptr) {
        m_nodes->allocator = allocator;
        m_nodes->batchSize = m_config.transferNodes > 0 ? m_config.transferNodes : 32;
        ready = m_nodes->Grow() && ready;
    } else {
        ready = false;
    }
    for (int32_t i = 0; i < m_config.cacheBlocks; ++i) {
        auto* block = System::Memory::NewObject<CacheBlock>(allocator);
        uint8_t* data = block != nullptr ? static_cast<uint8_t*>(System::Memory::AllocateBlockAligned(
                                               m_config.cacheBlockSize, 4096, allocator))
                                         : nullptr;
        if (data == nullptr) {
            System::Memory::DeleteObject(block);
            ready = false;
            break;
        }
        block->data = data;
        block->previous = m_cacheTail;
        if (m_cacheTail != nullptr)
            m_cacheTail->next = block;
        else
            m_cacheHead = block;
        m_cacheTail = block;
        ++m_cacheCount;
    }

    char list[kRootsSize] = {};
    size_t at = std::strlen(kDisplayName) + 1;
    std::memcpy(list, kDisplayName, at);
    const char* roots = (m_config.roots != nullptr && m_config.roots[0] != '\0') ? m_config.roots
                                                                                  : GetDefaultDriveRoots();
    for (const char* root = roots; *root != '\0'; root += std::strlen(root) + 1) {
        const size_t length = std::strlen(root) + 1;
        if (at + length + 1 > sizeof list)
            break;
        std::memcpy(list + at, root, length);
        at += length;
    }
    SetRoots(list);

    m_clearedAt = Milliseconds();
    m_thread.SetName(kThreadName);
    ready = ready && m_thread.StartWith(m_config.threadPriority, 0, Thread::kNoAffinity);
    m_ready = ready;
    AsynchDevice* none = nullptr;
    g_defaultDevice.compare_exchange_strong(none, this);
    RegisterWith(fileSystem);
}

AsynchDevice::~AsynchDevice() {
    Stop();
    while (File* file = GetOpenFile(0))
        Close(file);
    AsynchDevice* self = this;
    g_defaultDevice.compare_exchange_strong(self, nullptr);
    System::Memory::DeleteObject(m_nodes);
    if (m_ownsReader)
        Platform::Aio::DestroySystemReader(m_reader);
}

AsynchDevice* AsynchDevice::GetDefault() { return g_defaultDevice.load(); }

void AsynchDevice::WakeFromReader(void* context) { static_cast<AsynchDevice*>(context)->m_deviceEvent.Set(); }

bool AsynchDevice::IsDeviceThread() { return m_thread.GetThreadId() == GetCurrentThreadId(); }

void AsynchDevice::Stop() {
    if (m_stopped)
        return;
    {
        // The device thread reports errors under this lock: the error callback must
        // not change under it.
        ScopedLock lock(&m_lock);
        UnregisterFromFileSystem();
    }
    CancelAll(nullptr, true, true);
    m_stop.store(true);
    m_deviceEvent.Set();
    m_thread.Join(Thread::kInfinite);
    ScopedLock lock(&m_lock);
    m_stopped = true;
    m_ready = false;
    while (CacheBlock* block = m_cacheHead) {
        m_cacheHead = block->next;
        System::Memory::FreeBlock(block->data);
        System::Memory::DeleteObject(block);
    }
    m_cacheTail = nullptr;
    m_cacheCount = 0;
    m_free = RequestList{};
    for (uint32_t b = 0; b < m_blockCount; ++b) {
        for (uint32_t i = 0; i < m_blockSizes[b]; ++i)
            m_blocks[b][i].~AsynchRequest();
        System::Memory::FreeBlock(m_blocks[b]);
        m_blocks[b] = nullptr;
        m_blockSizes[b] = 0;
    }
    m_blockCount = 0;
}

// ---------------------------------------------------------------------------------
// Request pool

bool AsynchDevice::GrowRequests() {
    if (m_nextGrowth == 0 || m_blockCount == kMaxBlocks)
        return false;
    const uint32_t count = m_nextGrowth < kMaxBlockSize ? m_nextGrowth : kMaxBlockSize;
    auto* block = static_cast<AsynchRequest*>(System::Memory::AllocateBlock(count * sizeof(AsynchRequest), m_allocator));
    if (block == nullptr)
        return false;
    const uint32_t number = m_blockCount;
    for (uint32_t i = 0; i < count; ++i) {
        AsynchRequest* request = new (&block[i]) AsynchRequest;
        request->event.Create(false, false);
        request->id = (kIdUpperStart << 16) | (number << 12) | i;
        m_free.PushBack(request);
    }
    m_blocks[number] = block;
    m_blockSizes[number] = count;
    ++m_blockCount;
    m_nextGrowth = m_nextGrowth * 2 < kMaxBlockSize ? m_nextGrowth * 2 : kMaxBlockSize;
    return true;
}

AsynchRequest* AsynchDevice::TakeRequest() {
    AsynchRequest* request = m_free.PopFront();
    if (request == nullptr && GrowRequests())
        request = m_free.PopFront();
    if (request != nullptr && ++m_requestsInUse > m_statistics.maxRequests)
        m_statistics.maxRequests = m_requestsInUse;
    return request;
}

void AsynchDevice::FreeRequest(AsynchRequest* request) {
    ReleaseNodes(request->chain);
    request->chain = request->chainTail = nullptr;
    request->state = kFree;
    request->file = nullptr;
    request->callback = nullptr;
    const uint32_t upper = (((request->id >> 16) + 1) | kIdUpperStart) & 0xFFFF;
    request->id = (upper << 16) | (request->id & 0xFFFF);
    request->event.Set();
    m_free.PushBack(request);
    --m_requestsInUse;
}

AsynchRequest* AsynchDevice::Lookup(uint32_t id) {
    const uint32_t block = (id >> 12) & 0xF;
    const uint32_t index = id & 0xFFF;
    if (block >= m_blockCount || index >= m_blockSizes[block])
        return nullptr;
    AsynchRequest* request = &m_blocks[block][index];
    if (request->id != id || request->state == kFree)
        return nullptr;
    return request;
}

AsynchDevice::RequestList* AsynchDevice::ListOf(AsynchRequest* request) {
    switch (request->state) {
    case kQueuedNormal: return &m_normal;
    case kQueuedHigh: return &m_high;
    case kFinished: return &m_collect;
    case kCallbackPending: return &m_callbacks;
    default: return nullptr;
    }
}

void AsynchDevice::AddBytesRead(AsynchFile* file, uint64_t bytes) {
    ScopedLock lock(&m_lock);
    file->m_bytesRead += bytes;
}

uint32_t AsynchDevice::GetState(uint32_t id) {
    ScopedLock lock(&m_lock);
    AsynchRequest* request = Lookup(id);
    return request != nullptr ? request->state : kFree;
}

uint32_t AsynchDevice::GetFreeRequestCount() {
    ScopedLock lock(&m_lock);
    uint32_t count = 0;
    for (AsynchRequest* r = m_free.head; r != nullptr; r = r->next)
        ++count;
    return count;
}

uint32_t AsynchDevice::GetNodesInUse() {
    if (m_nodes == nullptr)
        return 0;
    ScopedLock lock(&m_nodes->lock);
    return m_nodes->inUse;
}

// ---------------------------------------------------------------------------------
// Nodes and cache blocks

TransferNode* AsynchDevice::TakeNode() { return m_nodes != nullptr ? m_nodes->Take() : nullptr; }

void AsynchDevice::ReleaseNodes(TransferNode* chain) {
    for (TransferNode* node = chain; node != nullptr; node = node->next) {
        if (node->block != nullptr)
            node->block->useCount.fetch_sub(1);
    }
    if (m_nodes != nullptr)
        m_nodes->Give(chain);
}

CacheBlock* AsynchDevice::FindCacheBlock(SharedNative* owner, uint64_t position) {
    for (CacheBlock* block = m_cacheHead; block != nullptr; block = block->next) {
        if (block->owner == owner && block->start != ~uint64_t(0) && position >= block->start &&
            position < block->start + block->length)
            return block;
    }
    return nullptr;
}

void AsynchDevice::MoveToRecent(CacheBlock* block) {
    if (block == m_cacheTail)
        return;
    if (block->previous != nullptr)
        block->previous->next = block->next;
    else
        m_cacheHead = block->next;
    block->next->previous = block->previous;
    block->previous = m_cacheTail;
    block->next = nullptr;
    m_cacheTail->next = block;
    m_cacheTail = block;
}

void AsynchDevice::EmptyCacheBlock(CacheBlock* block) {
    block->start = ~uint64_t(0);
    block->length = 0;
    block->owner = nullptr;
}

CacheBlock* AsynchDevice::TakeCacheBlock() {
    CacheBlock* chosen = nullptr;
    for (CacheBlock* block = m_cacheHead; block != nullptr; block = block->next) {
        if (block->useCount.load() != 0 || block == m_fillBlock)
            continue;
        if (block->age == 0) {
            chosen = block;
            break;
        }
        if (chosen == nullptr || block->age < chosen->age)
            chosen = block;
    }
    if (chosen == nullptr && m_config.cacheBlocks < 0) {
        // On demand: two blocks first, then as many as there are.
        const uint32_t add = m_cacheCount == 0 ? 2 : m_cacheCount;
        for (uint32_t i = 0; i < add; ++i) {
            auto* block = System::Memory::NewObject<CacheBlock>(m_allocator);
            uint8_t* data = block != nullptr ? static_cast<uint8_t*>(System::Memory::AllocateBlockAligned(
                                                   m_config.cacheBlockSize, 4096, m_allocator))
                                             : nullptr;
            if (data == nullptr) {
                System::Memory::DeleteObject(block);
                break;
            }
            block->data = data;
            // New blocks go to the least recently used end, so they are taken first.
            block->next = m_cacheHead;
            if (m_cacheHead != nullptr)
                m_cacheHead->previous = block;
            else
                m_cacheTail = block;
            m_cacheHead = block;
            ++m_cacheCount;
            if (chosen == nullptr)
                chosen = block;
        }
        if (m_cacheCount > m_statistics.maxCacheBlocks)
            m_statistics.maxCacheBlocks = m_cacheCount;
    }
    if (chosen != nullptr)
        EmptyCacheBlock(chosen);
    return chosen;
}

void AsynchDevice::DropCache(AsynchFile* file) {
    ScopedLock lock(&m_lock);
    for (CacheBlock* block = m_cacheHead; block != nullptr; block = block->next) {
        if (block == m_fillBlock)
            continue;
        if (file == nullptr || block->owner == file->GetShared())
            EmptyCacheBlock(block);
    }
}

// ---------------------------------------------------------------------------------
// Shared native opens

SharedNative* AsynchDevice::OpenShared(const char* name, uint32_t crc) {
    if (m_config.sharedOpens) {
        IntrusiveTree::FindResult found = m_sharedTree.Find(crc);
        auto* shared = static_cast<SharedNative*>(found.node);
        if (shared != nullptr && NamesEqual(shared->name, name, IsCaseSensitive())) {
            ++shared->references;
            return shared;
        }
        for (SharedNative* s = m_sameCrc; s != nullptr; s = s->nextSameCrc) {
            if (s->crc == crc && NamesEqual(s->name, name, IsCaseSensitive())) {
                ++s->references;
                return s;
            }
        }
    }
    uint64_t size = 0;
    uint64_t baseOffset = 0;
    intptr_t handle = 0;
    if (!NativeOpen(name, &size, &baseOffset, &handle))
        return nullptr;
    auto* shared = System::Memory::NewObject<SharedNative>(m_allocator);
    if (shared == nullptr) {
        NativeClose(handle);
        m_lastOpenError = ErrorCode::OutOfMemory;
        return nullptr;
    }
    StrCopyN(shared->name, name, sizeof shared->name);
    shared->size = size;
    shared->baseOffset = baseOffset;
    shared->handle = handle;
    shared->references = 1;
    shared->crc = crc;
    shared->key = crc;
    if (m_sharedTree.Find(crc).node == nullptr) {
        m_sharedTree.Insert(shared);
        shared->key = crc;
    } else {
        shared->nextSameCrc = m_sameCrc;
        m_sameCrc = shared;
    }
    return shared;
}

void AsynchDevice::ReleaseShared(SharedNative* shared) {
    if (--shared->references > 0)
        return;
    NativeClose(shared->handle);
    for (CacheBlock* block = m_cacheHead; block != nullptr; block = block->next) {
        if (block->owner == shared)
            EmptyCacheBlock(block);
    }
    if (m_sharedTree.Find(shared->crc).node == shared) {
        m_sharedTree.Remove(shared->crc);
    } else {
        for (SharedNative** link = &m_sameCrc; *link != nullptr; link = &(*link)->nextSameCrc) {
            if (*link == shared) {
                *link = shared->nextSameCrc;
                break;
            }
        }
    }
    System::Memory::DeleteObject(shared);
}

bool AsynchDevice::NativeOpen(const char* nativeName, uint64_t* size, uint64_t* baseOffset, intptr_t* handle) {
    Platform::Aio::OpenedFile opened{};
    Platform::Aio::NativeError error{};
    if (!m_reader->Open(nativeName, &opened, &error)) {
        m_lastOpenError = TranslateAsynchNativeError(error);
        return false;
    }
    *size = opened.size;
    *baseOffset = 0;
    *handle = opened.handle;
    return true;
}

void AsynchDevice::NativeClose(intptr_t handle) { m_reader->Close(handle); }

// ---------------------------------------------------------------------------------
// Files

File* AsynchDevice::Open(const char* nativeName, uint32_t, uint32_t) {
    if (nativeName == nullptr || std::strlen(nativeName) > kNameMax) {
        ReportError(ErrorCode::Unsupported);
        return nullptr;
    }
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(nativeName), static_cast<uInt>(std::strlen(nativeName))));
    AsynchFile* file = nullptr;
    ErrorCode failure = ErrorCode::Ok;
    {
        ScopedLock lock(&m_lock);
        if (m_stopped) {
            failure = ErrorCode::DeviceNotReady;
        } else if (SharedNative* shared = OpenShared(nativeName, crc)) {
            file = System::Memory::NewObject<AsynchFile>(m_allocator, this, shared, crc);
            if (file == nullptr) {
                ReleaseShared(shared);
                failure = ErrorCode::OutOfMemory;
            }
        } else {
            failure = m_lastOpenError;
        }
    }
    if (file == nullptr) {
        ReportError(failure);
        return nullptr;
    }
    LinkFile(file);
    return file;
}

void AsynchDevice::Close(File* file) {
    if (file == nullptr)
        return;
    auto* asynch = static_cast<AsynchFile*>(file);
    CancelAll(asynch, true, true);
    UnlinkFile(file);
    {
        ScopedLock lock(&m_lock);
        ReleaseShared(asynch->GetShared());
    }
    System::Memory::DeleteObject(asynch);
}

// ---------------------------------------------------------------------------------
// Submission and progress

uint32_t AsynchDevice::Submit(AsynchFile* file, void* destination, uint32_t size, uint64_t position,
                              AsynchCallback callback, void* context, uint32_t priority) {
    if (file == nullptr) {
        SetErrorCode(ErrorCode::BadParameter);
        return 0;
    }
    const uint64_t fileSize = file->GetFileSize();
    if (position >= fileSize) {
        ReportError(ErrorCode::OutOfRange, file);
        return 0;
    }
    auto* bytes = static_cast<uint8_t*>(destination);
    const bool aligned = bytes != nullptr && reinterpret_cast<uintptr_t>(bytes) % m_config.sectorSize == 0 &&
                         (position + file->GetBaseOffset()) % m_config.blockAlignment == 0 &&
                         size % m_config.blockAlignment == 0;
    if (bytes != nullptr && !aligned && m_config.cacheBlocks == 0) {
        ReportError(ErrorCode::Unsupported, file);
        return 0;
    }
    const uint32_t clipped = fileSize - position < size ? static_cast<uint32_t>(fileSize - position) : size;

    uint32_t id = 0;
    bool wake = false;
    {
        ScopedLock lock(&m_lock);
        AsynchRequest* request = m_stopped ? nullptr : TakeRequest();
        if (request == nullptr) {
            ReportError(ErrorCode::OutOfRequests, file);
            return 0;
        }
        request->file = file;
        request->position = position + file->GetBaseOffset();
        request->size = clipped;
        request->destination = bytes;
        request->callback = callback;
        request->context = context;
        request->aligned = aligned ? 1 : 0;
        request->error = ErrorCode::Ok;
        request->priority = priority;
        request->chain = request->chainTail = nullptr;
        request->event.Reset();
        id = request->id;
        if (priority == kPriorityHigh)
            ++m_statistics.requestsHigh;
        else
            ++m_statistics.requestsNormal;
        if (m_active != nullptr) {
            request->state = priority == kPriorityHigh ? kQueuedHigh : kQueuedNormal;
            (priority == kPriorityHigh ? m_high : m_normal).PushBack(request);
        } else {
            StartRequest(request);
            wake = m_callbacks.head != nullptr;
        }
    }
    if (wake && !IsDeviceThread())
        m_deviceEvent.Set();
    SetErrorCode(ErrorCode::Ok);
    return id;
}

void AsynchDevice::StartRequest(AsynchRequest* request) {
    request->state = kInProgress;
    m_active = request;
    m_activePosition = request->position;
    m_activeRemaining = request->size;
    m_activeCursor = request->destination;
    m_retry = 0;
    m_fillBlock = nullptr;
    m_busySince = Milliseconds();
    AdvanceActive();
}

void AsynchDevice::StartNext() {
    if (m_active != nullptr) {
        m_statistics.busyMilliseconds += Milliseconds() - m_busySince;
        m_active = nullptr;
    }
    AsynchRequest* next = m_high.PopFront();
    if (next == nullptr)
        next = m_normal.PopFront();
    if (next == nullptr)
        return;
    next->state = kInProgress;
    m_active = next;
    m_activePosition = next->position;
    m_activeRemaining = next->size;
    m_activeCursor = next->destination;
    m_retry = 0;
    m_fillBlock = nullptr;
    m_busySince = Milliseconds();
}

void AsynchDevice::AdvanceActive() {
    while (m_active != nullptr && !m_nativeInFlight) {
        AsynchRequest* request = m_active;
        SharedNative* owner = request->file->GetShared();
        bool failed = false;
        while (m_activeRemaining > 0) {
            CacheBlock* block = FindCacheBlock(owner, m_activePosition);
            if (block == nullptr)
                break;
            const uint64_t inBlock = block->start + block->length - m_activePosition;
            const uint32_t step = inBlock < m_activeRemaining ? static_cast<uint32_t>(inBlock) : m_activeRemaining;
            uint8_t* source = block->data + (m_activePosition - block->start);
            if (request->destination != nullptr) {
                std::memcpy(m_activeCursor, source, step);
                m_activeCursor += step;
            } else {
                TransferNode* node = TakeNode();
                if (node == nullptr) {
                    FailRequest(request, ErrorCode::OutOfMBufs);
                    failed = true;
                    break;
                }
                node->length = step;
                node->data = source;
                node->block = block;
                block->useCount.fetch_add(1);
                if (request->chainTail != nullptr)
                    request->chainTail->next = node;
                else
                    request->chain = node;
                request->chainTail = node;
            }
            MoveToRecent(block);
            m_activePosition += step;
            m_activeRemaining -= step;
        }
        if (failed)
            continue;
        if (m_activeRemaining == 0) {
            FinishRequest(request);
            continue;
        }
        const uint32_t threshold = GetAsynchIoMode() == 2 ? m_config.cacheBlockSize / 2 : 0;
        if (request->aligned && m_activeRemaining >= threshold) {
            m_fillBlock = nullptr;
            m_nativeBuffer = m_activeCursor;
            m_nativeSize = static_cast<uint32_t>(RoundToUnit(m_activeRemaining, m_config.blockAlignment));
            m_nativePosition = m_activePosition;
        } else {
            CacheBlock* block = TakeCacheBlock();
            if (block == nullptr) {
                FailRequest(request, ErrorCode::OutOfMemory);
                continue;
            }
            const uint64_t base = request->file->GetBaseOffset();
            uint64_t start = m_activePosition / m_config.cacheBlockSize * m_config.cacheBlockSize;
            uint64_t end = start + m_config.cacheBlockSize;
            if (start < base)
                start = base;
            if (end > base + owner->size)
                end = base + owner->size;
            block->start = start;
            block->length = static_cast<uint32_t>(end - start);
            block->owner = owner;
            m_fillBlock = block;
            m_nativeBuffer = block->data;
            const uint64_t rounded = RoundToUnit(block->length, m_config.blockAlignment);
            m_nativeSize = static_cast<uint32_t>(rounded < m_config.cacheBlockSize ? rounded
                                                                                    : m_config.cacheBlockSize);
            m_nativePosition = start;
        }
        m_nativeHandle = owner->handle;
        if (IssueNative())
            return;
        if (m_fillBlock != nullptr)
            EmptyCacheBlock(m_fillBlock);
        m_fillBlock = nullptr;
        FailRequest(request, ErrorCode::LowLevelError);
    }
}

bool AsynchDevice::IssueNative() {
    if (m_nativeHandle == m_lastNativeHandle) {
        const uint64_t gap = m_nativePosition > m_lastNativeEnd ? m_nativePosition - m_lastNativeEnd
                                                                : m_lastNativeEnd - m_nativePosition;
        m_statistics.seekDistance += gap;
    }
    m_lastNativeHandle = m_nativeHandle;
    m_lastNativeEnd = m_nativePosition + m_nativeSize;
    m_nativeInFlight = true;
    if (!StartNativeRead(m_active)) {
        m_nativeInFlight = false;
        return false;
    }
    return true;
}

bool AsynchDevice::StartNativeRead(AsynchRequest*) {
    Platform::Aio::NativeError error{};
    return m_reader->StartRead(m_nativeHandle, m_nativeBuffer, m_nativeSize, m_nativePosition, &error);
}

void AsynchDevice::CancelNativeRead() { m_reader->Cancel(); }

bool AsynchDevice::IsNativeReadDone() { return m_reader->IsDone(); }

ErrorCode AsynchDevice::NativeResult(uint32_t* bytes) {
    Platform::Aio::NativeError error{};
    const int64_t result = m_reader->Result(&error);
    if (result < 0) {
        *bytes = 0;
        return error == Platform::Aio::NativeError::DeviceNotReady ? ErrorCode::DeviceNotReady
                                                                   : ErrorCode::LowLevelError;
    }
    *bytes = static_cast<uint32_t>(result);
    return ErrorCode::Ok;
}

void AsynchDevice::FinishRequest(AsynchRequest* request) {
    if (request->error == ErrorCode::Ok && request->destination != nullptr) {
        TransferNode* node = TakeNode();
        if (node == nullptr) {
            request->error = ErrorCode::OutOfMBufs;
            ++m_statistics.failures[static_cast<uint32_t>(ErrorCode::OutOfMBufs)];
        } else {
            node->length = request->size;
            node->data = request->destination;
            if (request->chainTail != nullptr)
                request->chainTail->next = node;
            else
                request->chain = node;
            request->chainTail = node;
        }
    }
    if (request->error != ErrorCode::Ok) {
        ReleaseNodes(request->chain);
        request->chain = request->chainTail = nullptr;
    }
    if (request == m_active)
        StartNext();
    if (request->callback != nullptr) {
        request->state = kCallbackPending;
        m_callbacks.PushBack(request);
    } else {
        request->state = kFinished;
        m_collect.PushBack(request);
        request->event.Set();
    }
}

void AsynchDevice::FailRequest(AsynchRequest* request, ErrorCode code) {
    request->error = code;
    ++m_statistics.failures[static_cast<uint32_t>(code) < 28 ? static_cast<uint32_t>(code) : 27];
    ReleaseNodes(request->chain);
    request->chain = request->chainTail = nullptr;
    ReportError(code, request->file);
    FinishRequest(request);
}

void AsynchDevice::Completion() {
    BeforeCompletion();
    uint32_t bytes = 0;
    ErrorCode code = NativeResult(&bytes);
    m_nativeInFlight = false;
    const auto forced = static_cast<ErrorCode>(m_forcedError.load());
    if (forced != ErrorCode::Ok)
        code = forced;
    AsynchRequest* request = m_active;
    if (request == nullptr)
        return;
    CacheBlock* block = m_fillBlock;
    m_fillBlock = nullptr;
    if (request->state == kAborted) {
        if (block != nullptr && (code != ErrorCode::Ok || bytes < block->length))
            EmptyCacheBlock(block);
        request->error = ErrorCode::OperationAborted;
        FinishRequest(request);
        AdvanceActive();
        return;
    }
    // A read that comes back short of what the file held when it was opened failed.
    const uint32_t needed = block != nullptr ? block->length : m_activeRemaining;
    if (code == ErrorCode::Ok && bytes < needed)
        code = ErrorCode::LowLevelError;
    if (code != ErrorCode::Ok) {
        ++m_retry;
        if (m_config.retryForever || m_retry <= m_config.retries) {
            if (m_config.retryForever)
                ReportError(code, request->file);
            m_fillBlock = block;
            if (IssueNative())
                return;
            m_fillBlock = nullptr;
        }
        if (block != nullptr)
            EmptyCacheBlock(block);
        FailRequest(request, code);
        AdvanceActive();
        return;
    }
    m_statistics.bytesRead += bytes;
    if (block != nullptr) {
        block->age = m_retry;
    } else {
        m_activeCursor += m_activeRemaining;
        m_activePosition += m_activeRemaining;
        m_activeRemaining = 0;
    }
    AdvanceActive();
}

// ---------------------------------------------------------------------------------
// Collection, cancellation, callbacks

bool AsynchDevice::Collect(uint32_t id, TransferNode** out, uint32_t waitMilliseconds) {
    m_lock.Enter();
    AsynchRequest* request = Lookup(id);
    if (request != nullptr && waitMilliseconds != 0 && request->state != kFinished) {
        Event* event = &request->event;
        m_lock.Leave();
        if (waitMilliseconds == kInfinite)
            event->Wait();
        else
            event->WaitTimeout(waitMilliseconds);
        m_lock.Enter();
        request = Lookup(id);
    }
    if (request == nullptr) {
        ++m_statistics.unknownCollects;
        m_lock.Leave();
        if (out != nullptr)
            *out = nullptr;
        SetErrorCode(ErrorCode::TimeOut);
        return true;
    }
    if (request->state != kFinished) {
        m_lock.Leave();
        return false;
    }
    ErrorCode code = ErrorCode::Ok;
    if (out != nullptr) {
        code = request->error;
        *out = code == ErrorCode::Ok ? request->chain : nullptr;
        if (code == ErrorCode::Ok)
            request->chain = request->chainTail = nullptr;
        m_collect.Remove(request);
        FreeRequest(request);
    }
    m_lock.Leave();
    SetErrorCode(code);
    return true;
}

bool AsynchDevice::Cancel(uint32_t id, bool abortInProgress) {
    ScopedLock lock(&m_lock);
    ++m_statistics.cancels;
    AsynchRequest* request = Lookup(id);
    if (request == nullptr)
        return false;
    switch (request->state) {
    case kQueuedNormal:
    case kQueuedHigh:
    case kFinished:
    case kCallbackPending:
        ListOf(request)->Remove(request);
        FreeRequest(request);
        return false;
    case kInProgress:
        if (!abortInProgress)
            return false;
        request->state = kAborted;
        request->error = ErrorCode::OperationAborted;
        CancelNativeRead();
        ReleaseNodes(request->chain);
        request->chain = request->chainTail = nullptr;
        return request->destination != nullptr && !request->aligned;
    default: return false;
    }
}

void AsynchDevice::CancelAll(AsynchFile* file, bool wait, bool abortInProgress) {
    auto matches = [file](AsynchRequest* r) { return file == nullptr || r->file == file; };
    auto sweep = [&]() {
        for (RequestList* list : {&m_normal, &m_high, &m_collect, &m_callbacks}) {
            AsynchRequest* r = list->head;
            while (r != nullptr) {
                AsynchRequest* next = r->next;
                if (matches(r)) {
                    list->Remove(r);
                    FreeRequest(r);
                    ++m_statistics.cancels;
                }
                r = next;
            }
        }
    };
    {
        ScopedLock lock(&m_lock);
        sweep();
        if (m_active != nullptr && matches(m_active) && abortInProgress && m_active->state == kInProgress) {
            m_active->state = kAborted;
            m_active->error = ErrorCode::OperationAborted;
            CancelNativeRead();
            ReleaseNodes(m_active->chain);
            m_active->chain = m_active->chainTail = nullptr;
        }
    }
    if (!wait)
        return;
    const bool onDeviceThread = IsDeviceThread();
    for (;;) {
        {
            ScopedLock lock(&m_lock);
            // On the device thread nobody else finishes native reads: do it here.
            if (onDeviceThread && m_nativeInFlight && IsNativeReadDone())
                Completion();
            const bool busy = m_active != nullptr && matches(m_active);
            if (!busy) {
                sweep();
                return;
            }
        }
        Sleep(0);
    }
}

void AsynchDevice::RunCallbacks() {
    for (;;) {
        AsynchRequest* request;
        TransferNode* chain;
        void* context;
        uint32_t id;
        ErrorCode code;
        AsynchCallback callback;
        {
            ScopedLock lock(&m_lock);
            request = m_callbacks.PopFront();
            if (request == nullptr)
                return;
            chain = request->chain;
            request->chain = request->chainTail = nullptr;
            context = request->context;
            id = request->id;
            code = request->error;
            callback = request->callback;
            FreeRequest(request);
        }
        callback(chain, context, id, code);
    }
}

void AsynchDevice::ThreadLoop() {
    while (!m_stop.load()) {
        if (m_config.wakePeriod == 0) {
            m_deviceEvent.Wait();
        } else if (!m_deviceEvent.WaitTimeout(m_config.wakePeriod)) {
            Idle();
            continue;
        }
        if (m_stop.load())
            break;
        {
            ScopedLock lock(&m_lock);
            if (m_nativeInFlight && IsNativeReadDone())
                Completion();
        }
        RunCallbacks();
    }
}

// ---------------------------------------------------------------------------------
// Statistics

void AsynchDevice::GetStatistics(AsynchStatistics* out) {
    ScopedLock lock(&m_lock);
    *out = m_statistics;
    out->requestsInUse = m_requestsInUse;
    out->nodesInUse = GetNodesInUse();
    out->cacheBytes = static_cast<uint64_t>(m_cacheCount) * m_config.cacheBlockSize;
    out->millisecondsSinceClear = Milliseconds() - m_clearedAt;
}

void AsynchDevice::ClearStatistics() {
    ScopedLock lock(&m_lock);
    m_statistics = AsynchStatistics{};
    m_clearedAt = Milliseconds();
}

// ---------------------------------------------------------------------------------
// AsynchFile

AsynchFile::AsynchFile(AsynchDevice* device, SharedNative* shared, uint32_t crc)
    : File(device, kMode), m_size(shared->size), m_baseOffset(shared->baseOffset),
      m_roundedSize(RoundToUnit(shared->size, device->GetConfig().blockAlignment)), m_shared(shared), m_crc(crc) {
    (void)m_reserved;
}

AsynchFile::~AsynchFile() = default;

uint32_t AsynchFile::SubmitAt(void* destination, uint32_t size, uint64_t position, AsynchCallback callback,
                              void* context, uint32_t priority) {
    const uint32_t id = Owner()->Submit(this, destination, size, position, callback, context, priority);
    if (id != 0)
        Owner()->AddBytesRead(this, m_size - position < size ? m_size - position : size);
    return id;
}

uint32_t AsynchFile::ReadAt(void* destination, uint32_t size, uint64_t position, AsynchCallback callback,
                            void* context, uint32_t priority) {
    return SubmitAt(destination, size, position, callback, context, priority);
}

uint32_t AsynchFile::Read(void* destination, uint32_t size, AsynchCallback callback, void* context,
                          uint32_t priority) {
    const uint32_t id = SubmitAt(destination, size, m_position, callback, context, priority);
    if (id != 0)
        m_position += m_size - m_position < size ? m_size - m_position : size;
    return id;
}

uint32_t AsynchFile::ReadCachedAt(uint32_t size, uint64_t position, AsynchCallback callback, void* context,
                                  uint32_t priority) {
    return SubmitAt(nullptr, size, position, callback, context, priority);
}

uint32_t AsynchFile::ReadCached(uint32_t size, AsynchCallback callback, void* context, uint32_t priority) {
    return Read(nullptr, size, callback, context, priority);
}

TransferNode* AsynchFile::ReadCachedBlocking(uint32_t size, uint64_t position) {
    const uint32_t id = SubmitAt(nullptr, size, position, nullptr, nullptr, kPriorityNormal);
    if (id == 0)
        return nullptr;
    TransferNode* chain = nullptr;
    Owner()->Collect(id, &chain, AsynchDevice::kInfinite);
    return chain;
}

bool AsynchFile::Collect(uint32_t id, TransferNode** out, uint32_t waitMilliseconds) {
    return Owner()->Collect(id, out, waitMilliseconds);
}

bool AsynchFile::RawRead(void* buffer, uint32_t size, uint32_t* count) {
    *count = 0;
    const uint32_t id = Owner()->Submit(this, buffer, size, m_position, nullptr, nullptr, kPriorityNormal);
    if (id == 0)
        return false;
    TransferNode* chain = nullptr;
    if (!Owner()->Collect(id, &chain, AsynchDevice::kInfinite) || chain == nullptr)
        return false;
    *count = m_size - m_position < size ? static_cast<uint32_t>(m_size - m_position) : size;
    Owner()->ReleaseNodes(chain);
    m_position += *count;
    return true;
}

bool AsynchFile::RawWrite(const void*, uint32_t, uint32_t* count) {
    *count = 0;
    SetErrorCode(ErrorCode::Unsupported);
    return false;
}

bool AsynchFile::RawGetRemaining(uint64_t* remaining) {
    *remaining = m_size - m_position;
    return true;
}

bool AsynchFile::RawSeek(uint64_t position) {
    if (position == kEndPosition) {
        m_position = m_size;
        return true;
    }
    if (position > m_size) {
        m_device->ReportError(ErrorCode::OutOfRange, this);
        return false;
    }
    m_position = position;
    return true;
}

bool AsynchFile::RawTell(uint64_t* position) {
    *position = m_position;
    return true;
}

} // namespace Kestle
