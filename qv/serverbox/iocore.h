#pragma once
// The process-wide completion engine of the TCP layer: one completion port and the
// worker threads that wait on it, handing every finished operation back to the
// listener that registered its socket.

#include <atomic>
#include <cstdint>

#include "qv/common/hybridarray.h"
#include "qv/common/mutex.h"
#include "qv/common/thread.h"

namespace Platform::Iocp {
struct Port;
}
namespace qv::common {
class WatchDog;
}

namespace qv::serverbox {

class IIoCoreListener {
public:
    virtual ~IIoCoreListener() = default;
    // record is the address the operation was started with.
    virtual void OnIoCompleted(void* record, uint32_t bytes) = 0;
    virtual void OnIoFailed(void* record, int error) = 0;
    // True before and false after each of the two calls above: the listener stays
    // alive while a worker is inside its callback.
    virtual void HoldForCallback(bool hold) = 0;
};

class IoCore {
public:
    static constexpr uint32_t kPollMilliseconds = 100;
    static constexpr uint32_t kWorkerStopMilliseconds = 5000;

    // Created on first use (not started), never destroyed; the exit hook shuts it down.
    static IoCore* GetInstance();

    // Tests make their own cores; a null watchdog means no check-ins.
    explicit IoCore(qv::common::WatchDog* watchDog);
    ~IoCore();
    IoCore(const IoCore&) = delete;
    IoCore& operator=(const IoCore&) = delete;

    // Creates the port and starts the workers (0: max(2, hardware threads)). Idempotent;
    // false when the port cannot be made or the core is closed.
    bool Start(int workerCount = 0);
    bool RegisterSocket(IIoCoreListener* listener, int socket);
    // One wait of at most 100 ms and the dispatch of what it got.
    void Poll();
    void Shutdown();

    bool IsStarted() const { return myStarted.load(std::memory_order_acquire); }
    bool IsClosed() const { return myClosed.load(std::memory_order_acquire); }
    Platform::Iocp::Port* GetPort() const { return myPort; }
    int GetWorkerCount() const;

    class WorkerThread : public qv::common::Thread {
    public:
        explicit WorkerThread(IoCore* core) : myCore(core) {}

    protected:
        void Run() override;

    private:
        IoCore* myCore;
    };

private:
    qv::common::WatchDog* myWatchDog;
    mutable qv::common::Mutex myStartMutex;
    std::atomic<bool> myStarted{false};
    std::atomic<bool> myClosed{false};
    Platform::Iocp::Port* myPort = nullptr;
    qv::common::HybridArray<WorkerThread*, 0> myWorkers;
};

} // namespace qv::serverbox
