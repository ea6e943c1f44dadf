#include "qv/serverbox/iocore.h"

#include <cstdlib>
#include <thread>

#include "platform/iocp/iocp.h"
#include "qv/common/assert.h"
#include "qv/common/logger.h"
#include "qv/common/watchdog.h"

namespace qv::serverbox {

using qv::common::LOG_DEBUG5;
using qv::common::LOG_ERROR;
using qv::common::MutexLock;

namespace {

std::atomic<IoCore*> theInstance{nullptr};

void ShutdownAtExit()
{
    if (IoCore* core = theInstance.load())
        core->Shutdown();
}

} // namespace

IoCore* IoCore::GetInstance()
{
    static IoCore* instance = [] {
        IoCore* core = new IoCore(qv::common::WatchDog::GetInstance());
        theInstance.store(core);
        return core;
    }();
    return instance;
}

IoCore::IoCore(qv::common::WatchDog* watchDog) : myWatchDog(watchDog) {}

IoCore::~IoCore()
{
    Shutdown();
    if (theInstance.load() == this)
        theInstance.store(nullptr);
}

bool IoCore::Start(int workerCount)
{
    MutexLock lock(myStartMutex);
    if (IsClosed())
        return false;
    if (IsStarted())
        return true;
    int error = 0;
    myPort = Platform::Iocp::CreatePort(&error);
    if (!myPort) {
        QV_LOG(LOG_ERROR, "Can't create the completion port. Error=%d", error);
        return false;
    }
    if (workerCount <= 0) {
        int hardware = int(std::thread::hardware_concurrency());
        workerCount = hardware > 2 ? hardware : 2;
    }
    if (this == theInstance.load())
        std::atexit(ShutdownAtExit);
    myStarted.store(true, std::memory_order_release);
    for (int i = 0; i < workerCount; ++i) {
        WorkerThread* worker = new WorkerThread(this);
        myWorkers.Add(worker);
        if (!worker->Start())
            QV_LOG(LOG_ERROR, "Can't start an I/O worker thread");
    }
    return true;
}

int IoCore::GetWorkerCount() const
{
    MutexLock lock(myStartMutex);
    return myWorkers.Count();
}

bool IoCore::RegisterSocket(IIoCoreListener* listener, int socket)
{
    if (IsClosed())
        return false;
    QV_ASSERT(IsStarted() && myPort != nullptr);
    int error = 0;
    if (!Platform::Iocp::Associate(myPort, socket, reinterpret_cast<uintptr_t>(listener), &error)) {
        QV_LOG(LOG_ERROR, "CreateIoCompletionPort() in Iocp::RegisterSocket() returned INVALID HANDLE. Error = %d",
               error);
        return false;
    }
    return true;
}

void IoCore::Poll()
{
    uint32_t bytes = 0;
    uintptr_t key = 0;
    void* record = nullptr;
    int error = 0;
    bool ok = Platform::Iocp::GetQueuedCompletionStatus(myPort, &bytes, &key, &record, kPollMilliseconds, &error);
    if (IsClosed())
        return;
    if (!ok && error == Platform::Iocp::kWaitTimeout)
        return;
    if (!record) {
        QV_LOG(LOG_ERROR, "No data from IOCP. Err=%d", error);
        return;
    }
    IIoCoreListener* listener = reinterpret_cast<IIoCoreListener*>(key);
    listener->HoldForCallback(true);
    if (ok) {
        listener->OnIoCompleted(record, bytes);
    } else {
        QV_LOG(LOG_DEBUG5, "Failed in GetQueuedCompletionStatus. Error=%d", error);
        listener->OnIoFailed(record, error);
    }
    listener->HoldForCallback(false);
}

void IoCore::Shutdown()
{
    MutexLock lock(myStartMutex);
    if (!IsStarted() || IsClosed())
        return;
    myClosed.store(true, std::memory_order_release);
    Platform::Iocp::ClosePort(myPort);
    bool allEnded = true;
    for (int i = 0; i < myWorkers.Count(); ++i) {
        WorkerThread* worker = myWorkers[i];
        worker->RequestStop();
        // A worker that never started or has ended is freed; one still stuck in a
        // callback keeps its object (and the port) rather than run on freed memory.
        if (!worker->IsStarted() || worker->Join(kWorkerStopMilliseconds))
            delete worker;
        else
            allEnded = false;
    }
    myWorkers.RemoveAll();
    if (allEnded) {
        Platform::Iocp::DestroyPort(myPort);
        myPort = nullptr;
    }
}

void IoCore::WorkerThread::Run()
{
    SetName("ServerBox - WorkerThread");
    while (!IsStopRequested()) {
        if (myCore->myWatchDog)
            myCore->myWatchDog->CheckIn(GetThreadId());
        myCore->Poll();
    }
}

} // namespace qv::serverbox
