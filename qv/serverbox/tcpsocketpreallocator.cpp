#include "qv/serverbox/tcpsocketpreallocator.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/net/net.h"
#include "qv/common/logger.h"

namespace qv::serverbox {

using qv::common::MutexLock;

namespace {

std::atomic<TcpSocketPreAllocator::SocketFactory> theFactory{nullptr};

unsigned int MakeSocket(int* error)
{
    TcpSocketPreAllocator::SocketFactory factory = theFactory.load();
    if (factory)
        return factory(error);
    Platform::Net::SocketHandle socket = Platform::Net::CreateTcpSocket(true, error);
    return socket == Platform::Net::kInvalidSocket ? TcpSocketPreAllocator::kNoSocket : unsigned(socket);
}

} // namespace

void TcpSocketPreAllocator::SetSocketFactory(SocketFactory factory)
{
    theFactory.store(factory);
}

TcpSocketPreAllocator::TcpSocketPreAllocator(int wantedSize, bool startThread)
    : myRefill(true), myWantedSize(wantedSize)
{
    if (startThread)
        Start();
}

TcpSocketPreAllocator::~TcpSocketPreAllocator()
{
    if (IsStarted()) {
        RequestStop();
        myRefill.Set();
        Join(5000);
    }
    // The pool owns its sockets; leaving them open would leak descriptors.
    for (int i = 0; i < myPool.Count(); ++i)
        if (theFactory.load() == nullptr)
            Platform::Net::CloseSocket(Platform::Net::SocketHandle(myPool[i]));
}

bool TcpSocketPreAllocator::Refill()
{
    MutexLock lock(myMutex);
    if (myPool.Count() >= myWantedSize) {
        myRefill.Reset();
        return true;
    }
    while (myPool.Count() < myWantedSize) {
        int error = 0;
        unsigned int socket = MakeSocket(&error);
        if (socket == kNoSocket) {
            QV_LOG(qv::common::LOG_ERROR, "Failed to allocate socket; error=%u", unsigned(error));
            QV_LOG(qv::common::LOG_DEBUG5, "created more accept sockets, current pool size %u, wanted pool size %u",
                   unsigned(myPool.Count()), unsigned(myWantedSize));
            return false;
        }
        myPool.Add(socket);
    }
    QV_LOG(qv::common::LOG_DEBUG5, "created more accept sockets, current pool size %u, wanted pool size %u",
           unsigned(myPool.Count()), unsigned(myWantedSize));
    myRefill.Reset();
    return true;
}

void TcpSocketPreAllocator::SetWantedSize(int wantedSize)
{
    MutexLock lock(myMutex);
    myWantedSize = wantedSize;
    myRefill.Set();
}

unsigned int TcpSocketPreAllocator::TakeSocket()
{
    MutexLock lock(myMutex);
    unsigned int socket = myPool.Count() > 0 ? myPool.RemoveLast() : kNoSocket;
    myRefill.Set();
    return socket;
}

int TcpSocketPreAllocator::GetPoolSize() const
{
    MutexLock lock(myMutex);
    return myPool.Count();
}

void TcpSocketPreAllocator::Run()
{
    while (!IsStopRequested()) {
        myRefill.Wait();
        if (IsStopRequested())
            break;
        if (!Refill())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // no busy loop on a shortage
    }
}

} // namespace qv::serverbox
