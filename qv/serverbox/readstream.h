#pragma once
// The read side of a connection: chains of write buffers are appended as they arrive
// and read, peeked or (for the TLS filter, whose caller already holds its lock) skipped.
// Every operation but that Skip takes the stream's own lock. Writing is not offered.
//
// Invariant: available = the head's used count minus the read offset plus the used
// counts of the following buffers. Buffers with nothing in them are passed over.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "qv/common/istream.h"
#include "qv/common/mutex.h"
#include "qv/common/writebuffer.h"

namespace qv::serverbox {

// kSkipWithoutLock: the TLS filter's stream, the only one that offers Skip.
template <bool kSkipWithoutLock>
class ReadStream : public common::IStream {
public:
    ReadStream() = default;
    ReadStream(const ReadStream&) = delete;
    ReadStream& operator=(const ReadStream&) = delete;

    uint32_t GetAvailable() const override
    {
        common::MutexLock lock(myLock);
        return myAvailable;
    }

    uint32_t Read(void* destination, uint32_t count) override
    {
        common::MutexLock lock(myLock);
        return Consume(static_cast<uint8_t*>(destination), count);
    }

    uint32_t Peek(void* destination, uint32_t count) const override
    {
        common::MutexLock lock(myLock);
        uint32_t n = std::min(count, myAvailable);
        uint8_t* out = static_cast<uint8_t*>(destination);
        const common::WriteBuffer* block = myHead.Get();
        uint32_t offset = myReadOffset;
        uint32_t done = 0;
        while (done < n) {
            uint32_t piece = std::min(n - done, static_cast<uint32_t>(block->myUsed) - offset);
            memcpy(out + done, block->myData + offset, piece);
            done += piece;
            offset += piece;
            if (offset == static_cast<uint32_t>(block->myUsed)) {
                block = block->myNext.Get();
                offset = 0;
            }
        }
        return n;
    }

    uint32_t Skip(uint32_t count) override
    {
        if constexpr (kSkipWithoutLock)
            return Consume(nullptr, count);
        else
            return IStream::Skip(count);
    }

    // Adds every buffer's used count to the available bytes and links the chain after
    // the tail (or makes it the head when the stream is empty).
    void AppendChain(common::WriteBufferChain chain)
    {
        if (!chain)
            return;
        common::MutexLock lock(myLock);
        common::WriteBuffer* last = chain.Get();
        for (common::WriteBuffer* block = last; block; block = block->myNext.Get()) {
            myAvailable += static_cast<uint32_t>(block->myUsed);
            last = block;
        }
        if (!myHead) {
            myHead = chain;
            myReadOffset = 0;
        } else {
            myTail->myNext = chain;
        }
        myTail = last;
    }

    // Returns the head chain and empties the stream.
    common::WriteBufferChain TakeAll()
    {
        common::MutexLock lock(myLock);
        common::WriteBufferChain chain = std::move(myHead);
        myTail.Reset();
        myAvailable = 0;
        myReadOffset = 0;
        return chain;
    }

private:
    // Copies (when out is given) and consumes up to count bytes; the head moves on when
    // it is used up, and the tail is cleared when the head runs out.
    uint32_t Consume(uint8_t* out, uint32_t count)
    {
        uint32_t n = std::min(count, myAvailable);
        uint32_t done = 0;
        while (done < n) {
            uint32_t piece = std::min(n - done, static_cast<uint32_t>(myHead->myUsed) - myReadOffset);
            if (out)
                memcpy(out + done, myHead->myData + myReadOffset, piece);
            done += piece;
            myReadOffset += piece;
            if (myReadOffset == static_cast<uint32_t>(myHead->myUsed))
                Advance();
        }
        // Pass over drained and empty buffers so the head always has bytes left.
        while (myHead && myReadOffset == static_cast<uint32_t>(myHead->myUsed))
            Advance();
        myAvailable -= n;
        return n;
    }

    void Advance()
    {
        common::WriteBufferChain next = myHead->myNext;
        myHead = std::move(next);
        myReadOffset = 0;
        if (!myHead)
            myTail.Reset();
    }

    mutable common::Mutex myLock;
    common::WriteBufferChain myHead;
    common::WriteBufferChain myTail;
    uint32_t myAvailable = 0;
    uint32_t myReadOffset = 0;
};

} // namespace qv::serverbox
