#pragma once
// Per-second traffic of all TCP sockets: ten one-second slots per direction, the
// averages over them and the highest averages seen. Totals wrap at 32 bits.

#include <cstdint>

#include "qv/common/event.h"
#include "qv/common/mutex.h"
#include "qv/common/thread.h"

namespace qv::serverbox {

class NetworkMonitor : public qv::common::Thread {
public:
    static constexpr int kSlotCount = 10;

    struct Statistics {
        uint32_t myTotalSent = 0;
        uint32_t myTotalReceived = 0;
        uint32_t myAverageSent = 0;      // bytes per second over the last ten slots
        uint32_t myAverageReceived = 0;
        uint32_t myHighestSent = 0;
        uint32_t myHighestReceived = 0;
    };

    // Created and started on first use, never destroyed.
    static NetworkMonitor* GetInstance();

    // Tests make their own instances without a thread and drive Step themselves.
    explicit NetworkMonitor(bool startThread);
    ~NetworkMonitor() override;

    void AddReceived(uint32_t count);
    void AddSent(uint32_t count);
    // The once-a-second work: averages, highest averages, next slot.
    void Step();
    Statistics GetStatistics() const;

protected:
    void Run() override;

private:
    mutable qv::common::Mutex myMutex;
    qv::common::Event myWake;
    int mySlot = 0;
    uint32_t mySent[kSlotCount] = {};
    uint32_t myReceived[kSlotCount] = {};
    Statistics myStatistics;
};

} // namespace qv::serverbox
