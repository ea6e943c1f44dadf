#pragma once
// One block of a byte chain: streams, connections and sockets pass data as chains of
// these, shared by reference count.

#include <atomic>
#include <cstdint>

#include "qv/common/sharedptr.h"

namespace qv::common {

class WriteBuffer {
public:
    static constexpr int kCapacity = 1000;

    // A new block has one reference, owned by the caller (SharedPtr::Adopt).
    static WriteBuffer* Create();

    void AddRef() { myReferences.fetch_add(1, std::memory_order_relaxed); }
    // Returns the references left; the block is gone at 0.
    int Release();

    uint8_t myData[kCapacity];
    int myCapacity = kCapacity;
    int myUsed = 0;
    SharedPtr<WriteBuffer> myNext;

private:
    WriteBuffer();
    ~WriteBuffer();
    std::atomic<int> myReferences{1};
};

using WriteBufferChain = SharedPtr<WriteBuffer>;

} // namespace qv::common
