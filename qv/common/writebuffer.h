#pragma once
// One 1000-byte block of a byte chain: streams, connections and sockets pass data as
// chains of these, shared by reference count and recycled through their pool. A new
// block's data is filled with 0xAA and a destroyed one's with 0xBB. Each block holds a
// reference to the next; releasing the last reference to a chain's head frees the
// chain without recursion, stopping at the first block still referenced elsewhere.

#include <atomic>
#include <cstdint>

#include "qv/common/pooled.h"
#include "qv/common/shared.h"
#include "qv/common/sharedptr.h"

namespace qv::common {

class WriteBuffer final : public Pooled<WriteBuffer>, public Shared<WriteBuffer> {
public:
    static constexpr int kCapacity = 1000;
    static constexpr uint8_t kNewFill = 0xAA;
    static constexpr uint8_t kDestroyedFill = 0xBB;

    // A new block has one reference, owned by the caller (SharedPtr::Adopt).
    static WriteBuffer* Create() { return new WriteBuffer(); }

    int AddRef() override { return myReferences.fetch_add(1, std::memory_order_relaxed) + 1; }
    int Release() override { return myReferences.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    void Destroy() override;
    int GetReferenceCount() const { return myReferences.load(std::memory_order_acquire); }

    uint8_t myData[kCapacity];
    int myCapacity = kCapacity;
    int myUsed = 0;
    SharedPtr<WriteBuffer> myNext;

private:
    WriteBuffer();
    ~WriteBuffer() = default;
    std::atomic<int> myReferences{1};
};

using WriteBufferChain = SharedPtr<WriteBuffer>;

} // namespace qv::common
