#include "qv/serverbox/tcpconnection.h"

#include <chrono>
#include <utility>

#include "qv/common/assert.h"
#include "qv/serverbox/messageframes.h"

namespace qv::serverbox {

using qv::common::MessageReader;
using qv::common::MutexLock;
using qv::common::SharedPtr;
using qv::common::WriteableMemoryStream;
using qv::common::WriteBuffer;
using qv::common::WriteBufferChain;

namespace {

std::atomic<int> theLiveConnections{0};

uint64_t ConnectionTickMilliseconds()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

} // namespace

int TCPConnection::GetLiveCount()
{
    return theLiveConnections.load();
}

TCPConnection* TCPConnection::Create()
{
    TCPConnection* connection = new TCPConnection();
    connection->mySelfReference = connection->AsListener();
    return connection;
}

TCPConnection::TCPConnection()
{
    ++theLiveConnections;
}

TCPConnection::~TCPConnection()
{
    // Nothing can call in any more: the socket's reference to the listener part is gone.
    SharedPtr<TCPSocket> socket = std::move(mySocket);
    if (socket) {
        socket->ClearListener();
        socket->Close();
    }
    --theLiveConnections;
}

bool TCPConnection::Connect(const char* host, uint16_t port, bool useTls, uint32_t expectedKeyValue,
                            Resolver* resolver)
{
    {
        MutexLock lock(myMutex);
        if (myStarted || myState != kResolving)
            return false;
        myStarted = true;
        myPort = port;
        myUseTls = useTls;
        myExpectedKeyValue = expectedKeyValue;
        myResolvingReference = AsListener();
    }
    (resolver ? resolver : Resolver::GetInstance())->Resolve(host, this);
    return true;
}

void TCPConnection::OnResolved(const char* name, const SockAddrIn* address, int)
{
    SharedPtr<ITCPSocketListener> self = AsListener();
    SharedPtr<ITCPSocketListener> resolving;
    SharedPtr<TCPSocket> failed;
    MutexLock lock(myMutex);
    resolving = std::move(myResolvingReference);
    if (myState == kDisconnected)
        return;
    if (!address) {
        myState = kDisconnected;
        myEvent.Set();
        return;
    }
    QV_ASSERT(myState == kResolving && !mySocket);
    SockAddrIn remote = *address;
    remote.myPort = uint16_t(myPort << 8 | myPort >> 8);
    // Set first: a connect that fails at once reports during Create and moves the state
    // on, which must not be overwritten afterwards.
    myState = kConnecting;
    SharedPtr<TCPSocket> socket = TCPSocket::Create(remote, myUseTls, self, myExpectedKeyValue, name);
    if (myState == kDisconnected) {
        myLastError = socket->GetError();
        failed = std::move(socket);
        lock.Unlock();
        failed->ClearListener();
        return;
    }
    mySocket = socket;
    // Handed on under the lock: a send made as soon as the socket is visible must not
    // overtake what was queued before it.
    socket->Send(myQueued.TakeAll());
}

void TCPConnection::Send(WriteableMemoryStream& writer)
{
    WriteBufferChain chain = writer.TakeBuffers();
    MutexLock lock(myMutex);
    switch (myState) {
    case kConnecting:
    case kConnected: {
        SharedPtr<TCPSocket> socket = mySocket;
        lock.Unlock();
        if (socket)
            socket->Send(chain);
        break;
    }
    case kResolving:
        myQueued.AppendChain(chain);
        break;
    default:
        break;  // disconnected: dropped
    }
}

bool TCPConnection::ReadLocked(MessageReader& message)
{
    QV_ASSERT(myMutex.IsHeldByCurrentThread());
    uint32_t remote = mySocket ? mySocket->GetRemoteIp() : 0;
    for (;;) {
        FrameResult result = TakeFrame(myIncoming, message, remote, myControlValue);
        if (result == FrameResult::kApplication)
            return true;
        if (result == FrameResult::kIncomplete)
            break;
        // Control messages are the library's: on to the next frame.
    }
    if (myState != kDisconnected)
        myEvent.Reset();
    return false;
}

bool TCPConnection::TryReceive(MessageReader& message)
{
    MutexLock lock(myMutex);
    return ReadLocked(message);
}

bool TCPConnection::Receive(MessageReader& message)
{
    for (;;) {
        myEvent.Wait();
        MutexLock lock(myMutex);
        if (ReadLocked(message))
            return true;
        if (myState == kDisconnected)
            return false;
    }
}

bool TCPConnection::ReceiveWithin(MessageReader& message, uint32_t milliseconds, bool& timedOut)
{
    timedOut = false;
    uint64_t start = ConnectionTickMilliseconds();
    for (;;) {
        uint64_t elapsed = ConnectionTickMilliseconds() - start;
        myEvent.Wait(elapsed >= milliseconds ? 0 : uint32_t(milliseconds - elapsed));
        MutexLock lock(myMutex);
        if (ReadLocked(message))
            return true;
        if (myState == kDisconnected)
            return false;
        if (ConnectionTickMilliseconds() - start >= milliseconds) {
            timedOut = true;
            return false;
        }
    }
}

void TCPConnection::Close()
{
    MutexLock lock(myMutex);
    SharedPtr<TCPSocket> socket = std::move(mySocket);
    // The socket will not report any more: waiters learn the end here.
    myState = kDisconnected;
    myEvent.Set();
    lock.Unlock();
    if (socket) {
        socket->ClearListener();
        socket->Close();
    }
}

void TCPConnection::Release()
{
    SharedPtr<ITCPSocketListener> self;
    MutexLock lock(myMutex);
    self = std::move(mySelfReference);
    lock.Unlock();
}

bool TCPConnection::IsClosed()
{
    MutexLock lock(myMutex);
    return myState == kDisconnected;
}

bool TCPConnection::HasError()
{
    MutexLock lock(myMutex);
    return myLastError != 0;
}

int TCPConnection::GetState() const
{
    MutexLock lock(myMutex);
    return myState;
}

int TCPConnection::GetLastError() const
{
    MutexLock lock(myMutex);
    return myLastError;
}

uint32_t TCPConnection::GetControlValue() const
{
    MutexLock lock(myMutex);
    return myControlValue;
}

void TCPConnection::OnSocketConnected()
{
    MutexLock lock(myMutex);
    if (myState == kConnecting)
        myState = kConnected;
}

void TCPConnection::OnSocketData(SharedPtr<WriteBuffer> chain)
{
    MutexLock lock(myMutex);
    myIncoming.AppendChain(chain);
    myEvent.Set();
}

void TCPConnection::OnSocketDisconnected()
{
    MutexLock lock(myMutex);
    SharedPtr<TCPSocket> socket = std::move(mySocket);
    if (socket)
        myLastError = socket->GetError();
    myEvent.Set();
    myState = kDisconnected;
    lock.Unlock();
    if (socket) {
        socket->ClearListener();
        socket->Close();
    }
}

} // namespace qv::serverbox
