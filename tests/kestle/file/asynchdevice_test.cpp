#include "kestle/file/asynchdevice.h"

#include "filetestsupport.h"
#include "kestle/file/defaultdevices.h"
#include "kestle/file/filesystem.h"
#include "kestle/memory/memalloc.h"
#include "kestle/thread/threadcontext.h"
#include "platform/aio/reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Kestle;
using namespace FileTest;
using Platform::Aio::NativeError;

namespace {

constexpr uint32_t kWait = 10000; // bounded waits, milliseconds

// A native reader over in-memory files that can hold each read until the test lets
// it complete, and fail a given number of reads.
class FakeReader : public Platform::Aio::Reader {
public:
    struct Started {
        intptr_t handle;
        uint64_t position;
        size_t size;
    };

    void AddFile(const std::string& name, std::vector<uint8_t> data) { m_files[name] = std::move(data); }

    bool Open(const char* path, Platform::Aio::OpenedFile* file, NativeError* error) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_files.find(path);
        if (found == m_files.end()) {
            *error = NativeError::FileNotFound;
            return false;
        }
        ++opens;
        m_open[++m_nextHandle] = found->first;
        file->handle = m_nextHandle;
        file->size = found->second.size();
        return true;
    }
    void Close(intptr_t handle) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open.erase(handle);
        ++closes;
    }
    bool StartRead(intptr_t handle, void* buffer, size_t size, uint64_t position, NativeError*) override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_running = true;
            m_done = false;
            m_handle = handle;
            m_buffer = static_cast<uint8_t*>(buffer);
            m_size = size;
            m_position = position;
            started.push_back({handle, position, size});
            m_changed.notify_all();
            if (hold)
                return true;
        }
        CompleteCurrent();
        return true;
    }
    bool IsDone() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return !m_running || m_done;
    }
    int64_t Result(NativeError* error) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
        *error = m_error;
        return m_result;
    }
    void Cancel() override { ++cancels; }

    // Completes the read in progress (copying what the file holds) and wakes the device.
    void CompleteCurrent() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (failuresLeft > 0) {
                --failuresLeft;
                m_error = NativeError::LowLevel;
                m_result = -1;
            } else {
                const std::vector<uint8_t>& data = m_files[m_open[m_handle]];
                const size_t available = m_position < data.size() ? data.size() - m_position : 0;
                const size_t n = available < m_size ? available : m_size;
                std::memcpy(m_buffer, data.data() + m_position, n);
                m_error = NativeError::None;
                m_result = static_cast<int64_t>(n);
            }
            m_done = true;
        }
        Wake();
    }
    // Waits until count reads have started.
    bool WaitStarted(size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return started.size() >= count; });
    }
    std::vector<Started> Snapshot() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return started;
    }

    std::atomic<bool> hold{false};
    std::atomic<int> failuresLeft{0};
    std::atomic<int> cancels{0};
    int opens = 0;
    int closes = 0;
    std::vector<Started> started;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, std::vector<uint8_t>> m_files;
    std::map<intptr_t, std::string> m_open;
    intptr_t m_nextHandle = 0;
    bool m_running = false;
    bool m_done = false;
    intptr_t m_handle = 0;
    uint8_t* m_buffer = nullptr;
    size_t m_size = 0;
    uint64_t m_position = 0;
    int64_t m_result = 0;
    NativeError m_error = NativeError::None;
};

// Destination buffers aligned for direct reads.
struct AlignedBuffer {
    explicit AlignedBuffer(size_t size) : data(static_cast<uint8_t*>(System::Memory::AllocateBlockAligned(size, 512))) {
        std::memset(data, 0xCD, size);
    }
    ~AlignedBuffer() { System::Memory::FreeBlock(data); }
    uint8_t* data;
};

// Callback results, in completion order.
struct Completions {
    std::mutex mutex;
    std::condition_variable changed;
    struct Entry {
        uint32_t id;
        ErrorCode code;
        uint32_t bytes;
        uint32_t threadId;
    };
    std::vector<Entry> entries;
    AsynchDevice* device = nullptr;

    static void Callback(TransferNode* chain, void* context, uint32_t id, ErrorCode code) {
        auto* self = static_cast<Completions*>(context);
        uint32_t bytes = 0;
        for (TransferNode* n = chain; n != nullptr; n = n->next)
            bytes += n->length;
        self->device->ReleaseNodes(chain);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->entries.push_back({id, code, bytes, GetCurrentThreadId()});
        self->changed.notify_all();
    }
    bool WaitFor(size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return entries.size() >= count; });
    }
};

class AsynchDeviceTest : public ::testing::Test {
protected:
    AsynchDeviceTest() {
        m_reader.AddFile("/data/a.big", Pattern(64 * 1024, 1));
        m_reader.AddFile("/data/small.bin", Pattern(3000, 2));
        m_reader.AddFile("/data/b.big", Pattern(8192, 3));
    }
    void Make(const AsynchConfig& config = AsynchConfig()) {
        m_device = std::make_unique<AsynchDevice>(&m_fs, config, &m_reader);
        ASSERT_TRUE(m_device->IsReady());
        m_completions.device = m_device.get();
    }
    AsynchFile* OpenAsynch(const char* name) {
        return static_cast<AsynchFile*>(m_fs.OpenFile(name, kModeRead | kModeRandom));
    }

    FileSystem m_fs;
    FakeReader m_reader;
    std::unique_ptr<AsynchDevice> m_device;
    Completions m_completions;
};

TEST_F(AsynchDeviceTest, RoutingThreadAndIdentity) {
    Make();
    DiskDevice disk(&m_fs, "/\0");
    uint32_t length = 0;
    EXPECT_EQ(m_fs.FindDevice("/data/a.big", &length, kModeRead), m_device.get());
    EXPECT_EQ(m_fs.FindDevice("/data/a.big", &length, kModeRead | kModeRandom | kModeB), m_device.get());
    EXPECT_EQ(m_fs.FindDevice("/data/a.big", &length, kModeWrite), &disk);
    EXPECT_EQ(m_fs.FindDevice("/data/a.big", &length, kModeRead | kModeShared), &disk);
    EXPECT_EQ(m_fs.FindAsynchDevice("/data/a.big"), m_device.get());
    EXPECT_STREQ(m_device->GetTypeName(), "Asynch");
    EXPECT_STREQ(m_device->GetThread()->GetName(), "Kestle::AsynchDevice");
    // The first one constructed is the default: the framework's when it runs one.
    EXPECT_EQ(AsynchDevice::GetDefault(),
              GetDefaultDevices() != nullptr ? GetDefaultDevices()->GetAsynch() : m_device.get());

    AsynchFile* file = OpenAsynch("/data/a.big");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetDevice(), m_device.get());
    EXPECT_EQ(file->GetMode(), 0x29u);
    EXPECT_EQ(file->GetSize(), 64u * 1024u);
    EXPECT_EQ(file->GetNameCrc(), static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>("/data/a.big"), 11)));
    uint32_t count = 0;
    EXPECT_FALSE(file->Write("x", 1, &count));
    EXPECT_EQ(GetErrorCode(), ErrorCode::Unsupported);
    EXPECT_FALSE(file->SeekTo(64 * 1024 + 1));
    EXPECT_EQ(GetErrorCode(), ErrorCode::OutOfRange);
    EXPECT_TRUE(file->SeekTo(File::kEndPosition));
    EXPECT_TRUE(file->IsAtEnd());
    m_fs.CloseFile(file);

    EXPECT_EQ(m_fs.OpenFile("/data/missing", kModeRead), nullptr);
    EXPECT_EQ(GetErrorCode(), ErrorCode::FileNotFound);
    std::string longName = "/" + std::string(256, 'n');
    EXPECT_EQ(m_device->Open(longName.c_str(), 1, kModeRead), nullptr);
    EXPECT_EQ(GetErrorCode(), ErrorCode::Unsupported);
}

TEST_F(AsynchDeviceTest, AlignedReadsClipAndRefuse) {
    Make();
    AsynchFile* file = OpenAsynch("/data/small.bin");
    ASSERT_NE(file, nullptr);
    const std::vector<uint8_t> expected = Pattern(3000, 2);

    // 4096 at 0 of a 3000-byte file delivers 3000 bytes into a 4096-byte destination.
    AlignedBuffer buffer(4096);
    const uint32_t id = file->ReadAt(buffer.data, 4096, 0, nullptr, nullptr, kPriorityNormal);
    ASSERT_NE(id, 0u);
    TransferNode* chain = nullptr;
    ASSERT_TRUE(file->Collect(id, &chain, kWait));
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->length, 3000u);
    EXPECT_EQ(chain->data, buffer.data);
    EXPECT_EQ(std::memcmp(buffer.data, expected.data(), 3000), 0);
    EXPECT_EQ(m_reader.Snapshot().back().size, 4096u); // the native read is rounded up
    m_device->ReleaseNodes(chain);
    EXPECT_EQ(file->GetBytesRead(), 3000u);

    struct Case {
        const char* label;
        uint8_t* destination;
        uint32_t size;
        uint64_t position;
        ErrorCode code;
    };
    const Case refused[] = {
        {"unaligned position", buffer.data, 2048, 100, ErrorCode::Unsupported},
        {"unaligned size", buffer.data, 1000, 0, ErrorCode::Unsupported},
        {"unaligned destination", buffer.data + 8, 2048, 0, ErrorCode::Unsupported},
        {"at the end", buffer.data, 2048, 3000, ErrorCode::OutOfRange},
        {"past the end", buffer.data, 2048, 4096, ErrorCode::OutOfRange},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(file->ReadAt(c.destination, c.size, c.position, nullptr, nullptr, kPriorityNormal), 0u);
        EXPECT_EQ(GetErrorCode(), c.code);
        EXPECT_EQ(m_device->GetPendingError(), c.code);
    }

    // Without a destination and without cache blocks the request fails at once.
    const uint32_t cached = file->ReadCachedAt(2048, 0, nullptr, nullptr, kPriorityNormal);
    ASSERT_NE(cached, 0u);
    EXPECT_TRUE(file->Collect(cached, &chain, kWait));
    EXPECT_EQ(chain, nullptr);
    EXPECT_EQ(GetErrorCode(), ErrorCode::OutOfMemory);

    // The synchronous read goes through the same road.
    ASSERT_TRUE(file->SeekTo(2048));
    uint32_t count = 0;
    EXPECT_TRUE(file->Read(buffer.data, 2048, &count));
    EXPECT_EQ(count, 952u);
    EXPECT_EQ(std::memcmp(buffer.data, expected.data() + 2048, 952), 0);
    EXPECT_TRUE(file->IsAtEnd());
    EXPECT_FALSE(file->Read(buffer.data, 2048, &count));
    m_fs.CloseFile(file);
    EXPECT_EQ(m_device->GetFreeRequestCount(), 64u);
    EXPECT_EQ(m_device->GetNodesInUse(), 0u);
}

TEST_F(AsynchDeviceTest, HighPriorityRunsNextAndCallbacksRunOnTheDeviceThread) {
    Make();
    m_reader.hold = true;
    AsynchFile* file = OpenAsynch("/data/a.big");
    ASSERT_NE(file, nullptr);
    AlignedBuffer buffer(4 * 4096);
    const uint32_t first = file->ReadAt(buffer.data, 4096, 0, Completions::Callback, &m_completions, kPriorityNormal);
    ASSERT_TRUE(m_reader.WaitStarted(1));
    const uint32_t normal =
        file->ReadAt(buffer.data + 4096, 4096, 8192, Completions::Callback, &m_completions, kPriorityNormal);
    const uint32_t high =
        file->ReadAt(buffer.data + 8192, 4096, 16384, Completions::Callback, &m_completions, kPriorityHigh);
    ASSERT_NE(normal, 0u);
    ASSERT_NE(high, 0u);
    EXPECT_EQ(m_device->GetState(first), AsynchDevice::kInProgress);
    EXPECT_EQ(m_device->GetState(normal), AsynchDevice::kQueuedNormal);
    EXPECT_EQ(m_device->GetState(high), AsynchDevice::kQueuedHigh);

    m_reader.CompleteCurrent();
    ASSERT_TRUE(m_reader.WaitStarted(2));
    m_reader.CompleteCurrent();
    ASSERT_TRUE(m_reader.WaitStarted(3));
    m_reader.CompleteCurrent();
    ASSERT_TRUE(m_completions.WaitFor(3));

    const auto started = m_reader.Snapshot();
    EXPECT_EQ(started[0].position, 0u);
    EXPECT_EQ(started[1].position, 16384u);
    EXPECT_EQ(started[2].position, 8192u);
    const uint32_t deviceThread = m_device->GetThread()->GetThreadId();
    std::vector<uint32_t> order;
    for (const auto& e : m_completions.entries) {
        order.push_back(e.id);
        EXPECT_EQ(e.code, ErrorCode::Ok);
        EXPECT_EQ(e.bytes, 4096u);
        EXPECT_EQ(e.threadId, deviceThread);
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{first, high, normal}));
    const std::vector<uint8_t> expected = Pattern(64 * 1024, 1);
    EXPECT_EQ(std::memcmp(buffer.data + 8192, expected.data() + 16384, 4096), 0);
    // A callback's record is freed before the call: its id is stale.
    TransferNode* chain = reinterpret_cast<TransferNode*>(1);
    EXPECT_TRUE(m_device->Collect(first, &chain, 0));
    EXPECT_EQ(chain, nullptr);
    EXPECT_EQ(GetErrorCode(), ErrorCode::TimeOut);
    m_fs.CloseFile(file);
}

TEST_F(AsynchDeviceTest, SixtyFifthRequestIsRefused) {
    Make();
    m_reader.hold = true;
    AsynchFile* file = OpenAsynch("/data/a.big");
    ASSERT_NE(file, nullptr);
    AlignedBuffer buffer(2048);
    std::vector<uint32_t> ids;
    for (int i = 0; i < 64; ++i) {
        const uint32_t id = file->ReadAt(buffer.data, 2048, 0, nullptr, nullptr, kPriorityNormal);
        ASSERT_NE(id, 0u) << i;
        ids.push_back(id);
    }
    EXPECT_EQ(file->ReadAt(buffer.data, 2048, 0, nullptr, nullptr, kPriorityNormal), 0u);
    EXPECT_EQ(GetErrorCode(), ErrorCode::OutOfRequests);
    // Ids tell block and index apart, with the upper half's bit 15 set.
    for (uint32_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(ids[i] & 0xFFFF, i);
        EXPECT_EQ(ids[i] >> 16, 0x8000u);
    }
    // Release them one by one; each collection frees its record.
    for (size_t i = 0; i < ids.size(); ++i) {
        ASSERT_TRUE(m_reader.WaitStarted(i + 1));
        m_reader.CompleteCurrent();
        TransferNode* chain = nullptr;
        ASSERT_TRUE(m_device->Collect(ids[i], &chain, kWait));
        ASSERT_NE(chain, nullptr);
        m_device->ReleaseNodes(chain);
    }
    // A freed slot comes back with a new id.
    const uint32_t again = file->ReadAt(buffer.data, 2048, 0, nullptr, nullptr, kPriorityNormal);
    ASSERT_NE(again, 0u);
    EXPECT_EQ(again >> 16, 0x8001u);
    ASSERT_TRUE(m_reader.WaitStarted(65));
    m_reader.CompleteCurrent();
    TransferNode* chain = nullptr;
    ASSERT_TRUE(m_device->Collect(again, &chain, kWait));
    m_device->ReleaseNodes(chain);
    m_fs.CloseFile(file);
}

TEST_F(AsynchDeviceTest, CancelByState) {
    Make();
    m_reader.hold = true;
    AsynchFile* file = OpenAsynch("/data/a.big");
    ASSERT_NE(file, nullptr);
    AlignedBuffer buffer(3 * 2048);
    const uint32_t running = file->ReadAt(buffer.data, 2048, 0, nullptr, nullptr, kPriorityNormal);
    ASSERT_TRUE(m_reader.WaitStarted(1));
    const uint32_t queued = file->ReadAt(buffer.data + 2048, 2048, 2048, nullptr, nullptr, kPriorityNormal);
    const uint32_t later = file->ReadAt(buffer.data + 4096, 2048, 4096, nullptr, nullptr, kPriorityNormal);

    // A queued request is freed at once: its id goes stale.
    EXPECT_FALSE(m_device->Cancel(queued, false));
    EXPECT_EQ(m_device->GetState(queued), AsynchDevice::kFree);
    TransferNode* chain = nullptr;
    EXPECT_TRUE(m_device->Collect(queued, &chain, 0));
    EXPECT_EQ(GetErrorCode(), ErrorCode::TimeOut);
    // The one in progress keeps running without the abort flag.
    EXPECT_FALSE(m_device->Cancel(running, false));
    EXPECT_EQ(m_device->GetState(running), AsynchDevice::kInProgress);
    EXPECT_FALSE(m_device->Collect(running, &chain, 0));
    // With it, it ends as aborted (an aligned read: false).
    EXPECT_FALSE(m_device->Cancel(running, true));
    EXPECT_EQ(m_device->GetState(running), AsynchDevice::kAborted);
    EXPECT_EQ(m_reader.cancels.load(), 1);
    m_reader.CompleteCurrent();
    EXPECT_TRUE(m_device->Collect(running, &chain, kWait));
    EXPECT_EQ(chain, nullptr);
    EXPECT_EQ(GetErrorCode(), ErrorCode::OperationAborted);
    // The next queued request ran after it.
    ASSERT_TRUE(m_reader.WaitStarted(2));
    EXPECT_EQ(m_reader.Snapshot()[1].position, 4096u);
    m_reader.CompleteCurrent();
    ASSERT_TRUE(m_device->Collect(later, &chain, kWait));
    ASSERT_NE(chain, nullptr);
    m_device->ReleaseNodes(chain);
    // A finished request that is cancelled is freed too; free slots count as cancelled.
    m_reader.hold = false;
    const uint32_t done = file->ReadAt(buffer.data, 2048, 0, nullptr, nullptr, kPriorityNormal);
    ASSERT_EQ(m_device->GetState(done) == AsynchDevice::kFinished || m_device->GetState(done) == AsynchDevice::kInProgress,
              true);
    EXPECT_TRUE(m_device->Collect(done, nullptr, kWait)); // without an out place it stays
    EXPECT_EQ(m_device->GetState(done), AsynchDevice::kFinished);
    EXPECT_FALSE(m_device->Cancel(done, false));
    EXPECT_EQ(m_device->GetState(done), AsynchDevice::kFree);
    EXPECT_FALSE(m_device->Cancel(done, true));
    m_fs.CloseFile(file);
    EXPECT_EQ(m_device->GetFreeRequestCount(), 64u);
}

TEST_F(AsynchDeviceTest, RetriesThenLowLevelError) {
    Make();
    AsynchFile* file = OpenAsynch("/data/b.big");
    ASSERT_NE(file, nullptr);
    AlignedBuffer buffer(2048);
    struct Case {
        int failures;
        ErrorCode code;
        size_t reads;
    };
    const Case cases[] = {{2, ErrorCode::Ok, 3}, {3, ErrorCode::LowLevelError, 3}};
    size_t before = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failures);
        m_reader.failuresLeft = c.failures;
        const uint32_t id = file->ReadAt(buffer.data, 2048, 2048, nullptr, nullptr, kPriorityNormal);
        ASSERT_NE(id, 0u);
        TransferNode* chain = nullptr;
        ASSERT_TRUE(m_device->Collect(id, &chain, kWait));
        EXPECT_EQ(GetErrorCode(), c.code);
        EXPECT_EQ(chain != nullptr, c.code == ErrorCode::Ok);
        m_device->ReleaseNodes(chain);
        EXPECT_EQ(m_reader.Snapshot().size() - before, c.reads);
        before = m_reader.Snapshot().size();
    }
    EXPECT_EQ(m_device->GetPendingError(), ErrorCode::LowLevelError);
    m_reader.failuresLeft = 0;

    // A forced device error replaces every result.
    m_device->SetForcedError(ErrorCode::DeviceNotReady);
    const uint32_t id = file->ReadAt(buffer.data, 2048, 0, nullptr, nullptr, kPriorityNormal);
    TransferNode* chain = nullptr;
    ASSERT_TRUE(m_device->Collect(id, &chain, kWait));
    EXPECT_EQ(GetErrorCode(), ErrorCode::DeviceNotReady);
    m_device->SetForcedError(ErrorCode::Ok);

    AsynchStatistics stats;
    m_device->GetStatistics(&stats);
    EXPECT_EQ(stats.failures[static_cast<uint32_t>(ErrorCode::LowLevelError)], 1u);
    EXPECT_EQ(stats.failures[static_cast<uint32_t>(ErrorCode::DeviceNotReady)], 1u);
    EXPECT_EQ(stats.requestsNormal, 3u);
    EXPECT_EQ(stats.bytesRead, 2048u);
    m_fs.CloseFile(file);
}

TEST_F(AsynchDeviceTest, SharedNativeOpens) {
    Make();
    AsynchFile* one = OpenAsynch("/data/a.big");
    AsynchFile* two = OpenAsynch("/data/a.big");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(m_reader.opens, 1);
    EXPECT_EQ(one->GetShared(), two->GetShared());
    EXPECT_EQ(one->GetShared()->references, 2);
    m_fs.CloseFile(one);
    EXPECT_EQ(m_reader.closes, 0);
    AlignedBuffer buffer(2048);
    uint32_t count = 0;
    EXPECT_TRUE(two->Read(buffer.data, 2048, &count));
    m_fs.CloseFile(two);
    EXPECT_EQ(m_reader.closes, 1);

    AsynchConfig config;
    config.sharedOpens = false;
    m_device.reset();
    Make(config);
    one = OpenAsynch("/data/a.big");
    two = OpenAsynch("/data/a.big");
    EXPECT_EQ(m_reader.opens, 3);
    m_fs.CloseFile(one);
    m_fs.CloseFile(two);
}

TEST_F(AsynchDeviceTest, CacheBlocksServeUnalignedAndBufferlessReads) {
    AsynchConfig config;
    config.cacheBlocks = 2;
    config.cacheBlockSize = 8192;
    Make(config);
    AsynchFile* file = OpenAsynch("/data/a.big");
    ASSERT_NE(file, nullptr);
    const std::vector<uint8_t> expected = Pattern(64 * 1024, 1);

    // Unaligned into a destination, across two cache blocks.
    std::vector<uint8_t> out(5000);
    const uint32_t id = file->ReadAt(out.data(), 5000, 6000, nullptr, nullptr, kPriorityNormal);
    ASSERT_NE(id, 0u);
    TransferNode* chain = nullptr;
    ASSERT_TRUE(m_device->Collect(id, &chain, kWait));
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(std::memcmp(out.data(), expected.data() + 6000, 5000), 0);
    m_device->ReleaseNodes(chain);
    const size_t reads = m_reader.Snapshot().size();
    EXPECT_EQ(reads, 2u);
    EXPECT_EQ(m_reader.Snapshot()[0].position, 0u);
    EXPECT_EQ(m_reader.Snapshot()[1].position, 8192u);

    // Served from the blocks already filled: no native read, data as nodes.
    chain = file->ReadCachedBlocking(3000, 7000);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(m_reader.Snapshot().size(), reads);
    std::vector<uint8_t> gathered(3000);
    EXPECT_EQ(ReadTransferNodes(chain, gathered.data(), 3000), 3000u);
    EXPECT_EQ(std::memcmp(gathered.data(), expected.data() + 7000, 3000), 0);
    TransferNode* dropped = nullptr;
    TransferNode* rest = SkipTransferNodes(chain, 1192 + 10, &dropped);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->length, 3000u - 1192u - 10u);
    EXPECT_EQ(rest->data[0], expected[7000 + 1202]);
    EXPECT_EQ(m_device->GetNodesInUse(), 2u);
    m_device->ReleaseNodes(dropped);
    m_device->ReleaseNodes(rest);
    EXPECT_EQ(m_device->GetNodesInUse(), 0u);

    // Pinned blocks are not reused: with both pinned, a new range has no block.
    TransferNode* pinA = file->ReadCachedBlocking(10, 0);
    TransferNode* pinB = file->ReadCachedBlocking(10, 8192);
    ASSERT_NE(pinA, nullptr);
    ASSERT_NE(pinB, nullptr);
    EXPECT_EQ(file->ReadCachedBlocking(10, 32768), nullptr);
    EXPECT_EQ(GetErrorCode(), ErrorCode::OutOfMemory);
    m_device->ReleaseNodes(pinA);
    m_device->ReleaseNodes(pinB);
    TransferNode* fresh = file->ReadCachedBlocking(10, 32768);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->data[0], expected[32768]);
    m_device->ReleaseNodes(fresh);

    // Dropping the cache forces a native read again.
    m_device->DropCache(nullptr);
    const size_t before = m_reader.Snapshot().size();
    TransferNode* again = file->ReadCachedBlocking(10, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(m_reader.Snapshot().size(), before + 1);
    m_device->ReleaseNodes(again);
    m_fs.CloseFile(file);
}

TEST_F(AsynchDeviceTest, IoModeTwoSendsSmallAlignedReadsThroughTheCache) {
    AsynchConfig config;
    config.cacheBlocks = 2;
    config.cacheBlockSize = 8192;
    Make(config);
    AsynchFile* file = OpenAsynch("/data/a.big");
    ASSERT_NE(file, nullptr);
    AlignedBuffer buffer(8192);
    struct Case {
        uint32_t mode;
        uint32_t size;
        uint64_t position;
        size_t nativeSize; // of the read that serves it
    };
    const Case cases[] = {{1, 2048, 16384, 2048}, {2, 2048, 24576, 8192}, {2, 4096, 32768, 4096}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode * 100000 + c.size);
        SetAsynchIoMode(c.mode);
        const uint32_t id = file->ReadAt(buffer.data, c.size, c.position, nullptr, nullptr, kPriorityNormal);
        TransferNode* chain = nullptr;
        ASSERT_TRUE(m_device->Collect(id, &chain, kWait));
        ASSERT_NE(chain, nullptr);
        m_device->ReleaseNodes(chain);
        EXPECT_EQ(m_reader.Snapshot().back().size, c.nativeSize);
        EXPECT_EQ(std::memcmp(buffer.data, Pattern(64 * 1024, 1).data() + c.position, c.size), 0);
    }
    SetAsynchIoMode(1);
    m_fs.CloseFile(file);
}

TEST_F(AsynchDeviceTest, ClosingCancelsEveryRequestOfTheFile) {
    Make();
    m_reader.hold = true;
    AsynchFile* a = OpenAsynch("/data/a.big");
    AsynchFile* b = OpenAsynch("/data/b.big");
    AlignedBuffer buffer(4 * 2048);
    const uint32_t runningA = a->ReadAt(buffer.data, 2048, 0, nullptr, nullptr, kPriorityNormal);
    ASSERT_TRUE(m_reader.WaitStarted(1));
    const uint32_t queuedA = a->ReadAt(buffer.data + 2048, 2048, 2048, nullptr, nullptr, kPriorityHigh);
    const uint32_t queuedB = b->ReadAt(buffer.data + 4096, 2048, 0, nullptr, nullptr, kPriorityNormal);
    ASSERT_NE(runningA, 0u);
    ASSERT_NE(queuedA, 0u);
    // Close waits for the aborted read; complete it from another thread meanwhile.
    std::thread completer([&] {
        for (int i = 0; i < 1000 && m_reader.cancels.load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_reader.CompleteCurrent();
    });
    m_fs.CloseFile(a);
    completer.join();
    EXPECT_EQ(m_device->GetState(runningA), AsynchDevice::kFree);
    EXPECT_EQ(m_device->GetState(queuedA), AsynchDevice::kFree);
    // The other file's request runs next.
    ASSERT_TRUE(m_reader.WaitStarted(2));
    m_reader.CompleteCurrent();
    TransferNode* chain = nullptr;
    ASSERT_TRUE(m_device->Collect(queuedB, &chain, kWait));
    ASSERT_NE(chain, nullptr);
    m_device->ReleaseNodes(chain);
    m_fs.CloseFile(b);
}

// Several threads submit, collect and cancel on one device at once; every delivered
// byte must be right and every record must come back to the pool.
class AsynchDeviceThreads : public AsynchDeviceTest, public ::testing::WithParamInterface<int> {};

TEST_P(AsynchDeviceThreads, ConcurrentCallersGetTheirOwnBytes) {
    Make();
    const int threads = GetParam();
    const std::vector<uint8_t> expected = Pattern(64 * 1024, 1);
    std::atomic<int> errors{0};
    std::atomic<int> callbacks{0};
    struct Counter {
        std::atomic<int>* count;
        AsynchDevice* device;
        static void Done(TransferNode* chain, void* context, uint32_t, ErrorCode) {
            auto* self = static_cast<Counter*>(context);
            self->device->ReleaseNodes(chain);
            self->count->fetch_add(1);
        }
    } counter{&callbacks, m_device.get()};
    AsynchFile* file = OpenAsynch("/data/a.big");
    ASSERT_NE(file, nullptr);
    int submittedCallbacks[8] = {};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            AlignedBuffer buffer(2048);
            uint32_t x = 77u + static_cast<uint32_t>(t);
            for (int i = 0; i < 60; ++i) {
                x = x * 1103515245u + 12345u;
                const uint64_t position = uint64_t((x >> 8) % 32) * 2048;
                const uint32_t priority = (x >> 4) & 1;
                if (i % 5 == 4) {
                    if (file->ReadAt(nullptr, 0, position, Counter::Done, &counter, priority) != 0)
                        ++submittedCallbacks[t];
                    continue;
                }
                const uint32_t id = file->ReadAt(buffer.data, 2048, position, nullptr, nullptr, priority);
                if (id == 0) {
                    errors.fetch_add(1);
                    continue;
                }
                if (i % 7 == 6) {
                    m_device->Cancel(id, (x & 1) != 0);
                    m_device->Collect(id, nullptr, 0);
                    continue;
                }
                TransferNode* chain = nullptr;
                if (!m_device->Collect(id, &chain, kWait) || chain == nullptr ||
                    std::memcmp(chain->data, expected.data() + position, 2048) != 0)
                    errors.fetch_add(1);
                m_device->ReleaseNodes(chain);
            }
        });
    }
    for (auto& w : workers)
        w.join();
    int wanted = 0;
    for (int t = 0; t < threads; ++t)
        wanted += submittedCallbacks[t];
    for (int i = 0; i < 10000 && callbacks.load() < wanted; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(callbacks.load(), wanted);
    EXPECT_EQ(errors.load(), 0);
    m_fs.CloseFile(file);
    EXPECT_EQ(m_device->GetFreeRequestCount(), 64u);
    EXPECT_EQ(m_device->GetNodesInUse(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Threads, AsynchDeviceThreads, ::testing::Values(1, 3, 6));

// The system's reader on real files: direct where the file system allows it.
TEST(AsynchDeviceSystem, SixtyFourDeepAlignedLoadChecksEveryByte) {
    TempFolder dir;
    std::vector<std::string> folders = {dir.Str()};
    if (std::filesystem::is_directory("/dev/shm"))
        folders.push_back("/dev/shm");
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        const std::string path = folder + "/kv_asynch_load_" + std::to_string(::getpid()) + ".bin";
        constexpr uint32_t kChunk = 16384;
        constexpr uint32_t kChunks = 64;
        const std::vector<uint8_t> data = Pattern(kChunk * kChunks - 1000, 9); // the last chunk is short
        WriteBytes(path, data);

        FileSystem fs;
        AsynchDevice device(&fs, AsynchConfig());
        ASSERT_TRUE(device.IsReady());
        auto* file = static_cast<AsynchFile*>(fs.OpenFile(path.c_str(), kModeRead));
        ASSERT_NE(file, nullptr);
        AlignedBuffer buffer(kChunk * kChunks);
        Completions completions;
        completions.device = &device;
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < kChunks; ++i) {
            const uint32_t id = file->ReadAt(buffer.data + i * kChunk, kChunk, uint64_t(i) * kChunk,
                                             i % 2 ? Completions::Callback : nullptr, &completions,
                                             i % 3 == 0 ? kPriorityHigh : kPriorityNormal);
            ASSERT_NE(id, 0u) << i;
            ids.push_back(id);
        }
        uint32_t collected = 0;
        for (uint32_t i = 0; i < kChunks; i += 2) {
            TransferNode* chain = nullptr;
            ASSERT_TRUE(device.Collect(ids[i], &chain, kWait));
            ASSERT_NE(chain, nullptr) << i;
            collected += chain->length;
            device.ReleaseNodes(chain);
        }
        ASSERT_TRUE(completions.WaitFor(kChunks / 2));
        for (const auto& e : completions.entries) {
            EXPECT_EQ(e.code, ErrorCode::Ok);
            collected += e.bytes;
        }
        EXPECT_EQ(collected, data.size());
        EXPECT_EQ(std::memcmp(buffer.data, data.data(), data.size()), 0);
        fs.CloseFile(file);
        std::filesystem::remove(path);
    }
}

TEST(DefaultDevicesTest, GameReadsGoAsynchronousAndWritesToDisk) {
    TempFolder dir;
    WriteBytes(dir / "data.big", Pattern(4096, 4));
    FileSystem fs;
    const std::string folder = dir.Str();
    const char* targets[3] = {folder.c_str(), nullptr, ""};
    {
        DefaultDevices devices(&fs, targets);
        ASSERT_NE(devices.GetAsynch(), nullptr);
        EXPECT_STREQ(devices.GetAlias(0)->GetName(), "game:");
        EXPECT_EQ(std::string(devices.GetAlias(0)->GetTarget()), folder + "/");
        char out[256];
        fs.Expand("DVD:x", out, sizeof out);
        EXPECT_EQ(out[0], '/'); // the working folder

        struct Case {
            uint32_t mode;
            bool asynch;
        };
        const Case cases[] = {{0x01, true}, {0x21, true}, {0x29, true}, {0x02, false}, {0x03, false},
                              {0x41, false}, {0x16, false}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.mode);
            File* file = fs.OpenFile("GAME:data.big", c.mode);
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(file->GetDevice(), c.asynch ? static_cast<Device*>(devices.GetAsynch())
                                                  : static_cast<Device*>(devices.GetDisk()));
            fs.CloseFile(file);
        }
        EXPECT_EQ(devices.GetAsynch()->GetBytesRead(), 0u);
        Path path("game:data.big");
        EXPECT_TRUE(fs.Exists(&path));
        EXPECT_EQ(path.GetDevice(), devices.GetDisk());
    }
    EXPECT_EQ(fs.GetFirstDevice(), nullptr);
    EXPECT_EQ(fs.GetFirstAlias(), nullptr);
}

} // namespace
