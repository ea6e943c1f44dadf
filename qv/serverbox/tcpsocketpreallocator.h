#pragma once
// Keeps a pool of ready-made TCP sockets topped up to a wanted size, so that accepting
// connections need not create sockets on the spot.

#include <cstdint>

#include "qv/common/event.h"
#include "qv/common/hybridarray.h"
#include "qv/common/mutex.h"
#include "qv/common/thread.h"

namespace qv::serverbox {

class TcpSocketPreAllocator : public qv::common::Thread {
public:
    static constexpr unsigned int kNoSocket = 0xFFFFFFFFu;

    // Test seam: makes one socket or returns kNoSocket with *error set; null restores
    // the system's.
    using SocketFactory = unsigned int (*)(int* error);
    static void SetSocketFactory(SocketFactory factory);

    // Tests make instances without a thread and drive Refill themselves.
    TcpSocketPreAllocator(int wantedSize, bool startThread);
    // Closes the sockets still pooled.
    ~TcpSocketPreAllocator() override;

    // One refill pass; true when the pool reached the wanted size (the event is reset),
    // false after a creation failure (the event stays set, so the loop tries again).
    bool Refill();
    void SetWantedSize(int wantedSize);
    // A pooled socket (ownership passes to the caller), or kNoSocket; asks for a refill.
    unsigned int TakeSocket();
    int GetPoolSize() const;
    bool IsRefillRequested() const { return myRefill.IsSet(); }

protected:
    void Run() override;

private:
    mutable qv::common::Mutex myMutex;
    qv::common::Event myRefill;
    int myWantedSize;
    qv::common::HybridArray<unsigned int, 2048> myPool;
};

} // namespace qv::serverbox
