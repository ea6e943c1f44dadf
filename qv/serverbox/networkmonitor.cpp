#include "qv/serverbox/networkmonitor.h"

namespace qv::serverbox {

using qv::common::MutexLock;

NetworkMonitor* NetworkMonitor::GetInstance()
{
    static NetworkMonitor* instance = new NetworkMonitor(true);
    return instance;
}

NetworkMonitor::NetworkMonitor(bool startThread)
{
    if (startThread)
        Start();
}

NetworkMonitor::~NetworkMonitor()
{
    if (IsStarted()) {
        RequestStop();
        myWake.Set();
        Join(5000);
    }
}

void NetworkMonitor::AddReceived(uint32_t count)
{
    MutexLock lock(myMutex);
    myReceived[mySlot] += count;
    myStatistics.myTotalReceived += count;
}

void NetworkMonitor::AddSent(uint32_t count)
{
    MutexLock lock(myMutex);
    mySent[mySlot] += count;
    myStatistics.myTotalSent += count;
}

void NetworkMonitor::Step()
{
    MutexLock lock(myMutex);
    uint64_t sent = 0;
    uint64_t received = 0;
    for (int i = 0; i < kSlotCount; ++i) {
        sent += mySent[i];
        received += myReceived[i];
    }
    myStatistics.myAverageSent = uint32_t(sent / kSlotCount);
    myStatistics.myAverageReceived = uint32_t(received / kSlotCount);
    if (myStatistics.myAverageSent > myStatistics.myHighestSent)
        myStatistics.myHighestSent = myStatistics.myAverageSent;
    if (myStatistics.myAverageReceived > myStatistics.myHighestReceived)
        myStatistics.myHighestReceived = myStatistics.myAverageReceived;
    mySlot = (mySlot + 1) % kSlotCount;
    mySent[mySlot] = 0;
    myReceived[mySlot] = 0;
}

NetworkMonitor::Statistics NetworkMonitor::GetStatistics() const
{
    MutexLock lock(myMutex);
    return myStatistics;
}

void NetworkMonitor::Run()
{
    SetName("Network Monitor");
    while (!IsStopRequested()) {
        myWake.Wait(1000);
        if (IsStopRequested())
            break;
        Step();
    }
}

} // namespace qv::serverbox
