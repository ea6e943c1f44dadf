#include "engine/archive/bigfileasynchstream.h"

#include "kestle/thread/scopedlock.h"

void BigFileAsynchStream::Init(uint32_t bufferBytes, uint32_t chunkBytes, int32_t value) {
    m_bufferBytes = bufferBytes;
    m_chunkBytes = chunkBytes;
    m_initValue = value;
}

void BigFileAsynchStream::SetCompletionCallback(CompletionCallback callback, void* user) {
    m_callback = callback;
    m_user = user;
}

void BigFileAsynchStream::Start(int32_t argument) {
    m_argument = argument;
    m_started = true;
}

bool BigFileAsynchStream::Read(uint32_t length, BigArray<uint8_t>* out) {
    if (out == nullptr || !out->Reserve(length))
        return false;
    // No reader yet: the bytes read are zeros.
    out->ForceSize(0);
    for (uint32_t i = 0; i < length; ++i)
        out->PushBack(0);
    return m_started;
}

void BigFileAsynchStream::Feed(int32_t value) { m_fedValue = value; }

void BigFileAsynchStream::EndRequest(int32_t value) {
    m_fedValue = value;
    m_started = false;
    m_argument = 0;
}

void BigFileAsynchStream::Queue(const BigFileReadRequest* request, BigFile* archive, bool acquired, int32_t value) {
    Kestle::ScopedLock hold(&m_queueLock);
    m_queue.PushBack(Queued{request, archive, acquired, value});
}

bool BigFileAsynchStream::Cancel(const BigFileReadRequest* request) {
    Kestle::ScopedLock hold(&m_queueLock);
    for (uint32_t i = 0; i < m_queue.GetSize(); ++i) {
        if (m_queue[i].request == request) {
            m_queue.RemoveAt(i);
            return true;
        }
    }
    return false;
}

BigFile* BigFileAsynchStream::FindRequestArchive(const BigFileReadRequest* request) const {
    Kestle::ScopedLock hold(&m_queueLock);
    for (uint32_t i = 0; i < m_queue.GetSize(); ++i)
        if (m_queue[i].request == request)
            return m_queue[i].archive;
    return nullptr;
}

bool BigFileAsynchStream::CompleteNext() {
    Queued done;
    {
        Kestle::ScopedLock hold(&m_queueLock);
        if (m_queue.GetSize() == 0)
            return false;
        done = m_queue[0];
        m_queue.RemoveAt(0);
    }
    if (m_callback)
        m_callback(m_user, done.request, done.archive);
    return true;
}

void BigFileAsynchStream::Flush() {
    Kestle::ScopedLock hold(&m_queueLock);
    m_queue.ForceSize(0);
}

uint32_t BigFileAsynchStream::GetQueuedCount() const {
    Kestle::ScopedLock hold(&m_queueLock);
    return m_queue.GetSize();
}
