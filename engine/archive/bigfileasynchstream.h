#pragma once
// One asynchronous read stream over archives. What exists so far is its queue of
// requests and its bookkeeping; the reads themselves come with the archive reader.
// Reading belongs to one loading thread at a time; the request queue takes its
// own lock, as requests are queued and cancelled from any thread. The completion
// callback runs outside that lock.

#include "kestle/containers/bigarray.h"
#include "kestle/thread/criticalsection.h"

#include <cstdint>

class BigFile;
struct BigFileReadRequest;

class BigFileAsynchStream {
public:
    // Called for a finished request with the archive it read.
    using CompletionCallback = void (*)(void* user, const BigFileReadRequest* request, BigFile* archive);

    struct Queued {
        const BigFileReadRequest* request;
        BigFile* archive;
        bool acquired;
        int32_t value;
    };

    BigFileAsynchStream() = default;
    ~BigFileAsynchStream() = default;
    BigFileAsynchStream(const BigFileAsynchStream&) = delete;
    BigFileAsynchStream& operator=(const BigFileAsynchStream&) = delete;

    void Init(uint32_t bufferBytes, uint32_t chunkBytes, int32_t value);
    void SetCompletionCallback(CompletionCallback callback, void* user);
    void Start(int32_t argument);
    // The next length bytes of the started request into out (resized to length).
    bool Read(uint32_t length, BigArray<uint8_t>* out);
    void Feed(int32_t value);
    void EndRequest(int32_t value);
    void Queue(const BigFileReadRequest* request, BigFile* archive, bool acquired, int32_t value);
    // False when the request is not queued.
    bool Cancel(const BigFileReadRequest* request);
    // The archive a queued request reads, or null.
    BigFile* FindRequestArchive(const BigFileReadRequest* request) const;
    // Reports the oldest queued request as finished and drops it; false when none.
    bool CompleteNext();
    void Flush();

    uint32_t GetBufferBytes() const { return m_bufferBytes; }
    uint32_t GetChunkBytes() const { return m_chunkBytes; }
    int32_t GetInitValue() const { return m_initValue; }
    bool IsStarted() const { return m_started; }
    int32_t GetArgument() const { return m_argument; }
    int32_t GetFedValue() const { return m_fedValue; }
    uint32_t GetQueuedCount() const;

private:
    mutable Kestle::CriticalSection m_queueLock;
    BigArray<Queued> m_queue;
    CompletionCallback m_callback = nullptr;
    void* m_user = nullptr;
    uint32_t m_bufferBytes = 0;
    uint32_t m_chunkBytes = 0;
    int32_t m_initValue = 0;
    int32_t m_argument = 0;
    int32_t m_fedValue = 0;
    bool m_started = false;
};
