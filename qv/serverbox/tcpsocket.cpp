#include "qv/serverbox/tcpsocket.h"

#include <atomic>
#include <cstdio>

#include "platform/iocp/iocp.h"
#include "platform/net/net.h"
#include "qv/common/assert.h"
#include "qv/common/logger.h"
#include "qv/serverbox/networkmonitor.h"
#include "qv/serverbox/sslfilter.h"

namespace qv::serverbox {

using qv::common::LOG_DEBUG;
using qv::common::LOG_DEBUG3;
using qv::common::LOG_DEBUG5;
using qv::common::LOG_ERROR;
using qv::common::MutexLock;
using qv::common::SharedPtr;
using qv::common::WriteBuffer;
using qv::common::WriteBufferChain;

namespace {

std::atomic<IoCore*> theCore{nullptr};
std::atomic<bool> theRefuseRegistration{false};
std::atomic<int> thePostedSends{0};
std::atomic<int> thePostedSendBuffers{0};
std::atomic<int> theLiveCount{0};

} // namespace

void TCPSocket::SetIoCore(IoCore* core)
{
    theCore.store(core);
}

void TCPSocket::SetRefuseRegistration(bool refuse)
{
    theRefuseRegistration.store(refuse);
}

int TCPSocket::GetPostedSendCount()
{
    return thePostedSends.load();
}

int TCPSocket::GetPostedSendBufferCount()
{
    return thePostedSendBuffers.load();
}

int TCPSocket::GetLiveCount()
{
    return theLiveCount.load();
}

SharedPtr<TCPSocket> TCPSocket::Create(const SockAddrIn& remote, bool useTls, SharedPtr<ITCPSocketListener> listener,
                                       uint32_t expectedKeyValue, const char* hostName)
{
    SharedPtr<TCPSocket> socket =
        SharedPtr<TCPSocket>::Adopt(new TCPSocket(remote, useTls, listener, expectedKeyValue, hostName));
    bool closed = false;
    {
        MutexLock lock(socket->myMutex);
        if (!socket->Connect())
            closed = socket->CloseInner();
    }
    if (closed)
        socket->ReportDisconnected();
    return socket;
}

TCPSocket::TCPSocket(const SockAddrIn& remote, bool useTls, SharedPtr<ITCPSocketListener> listener,
                     uint32_t expectedKeyValue, const char* hostName)
    : myUseTls(useTls), myListener(listener), myRemote(remote)
{
    ++theLiveCount;
    if (useTls)
        myFilter = std::make_unique<SslFilter>(SharedPtr<SSLCredentials>(), true, expectedKeyValue, hostName);
    char address[16];
    Platform::Net::FormatIPv4(remote.myAddress, address, sizeof(address));
    unsigned port = unsigned(uint16_t(remote.myPort << 8 | remote.myPort >> 8));
    snprintf(myRemoteText, sizeof(myRemoteText), "%s:%u", address, port);
}

TCPSocket::~TCPSocket()
{
    QV_ASSERT(myState == kClosed);
    QV_LOG(LOG_DEBUG3, "TCPSocket destroyed");
    --theLiveCount;
}

int TCPSocket::AddRef()
{
    return myReferences.fetch_add(1, std::memory_order_relaxed) + 1;
}

int TCPSocket::Release()
{
    return myReferences.fetch_sub(1, std::memory_order_acq_rel) - 1;
}

void TCPSocket::Destroy()
{
    delete this;
}

bool TCPSocket::Connect()
{
    QV_ASSERT(myMutex.IsHeldByCurrentThread());
    QV_ASSERT(myState == kNew && mySocket < 0);
    int error = 0;
    mySocket = Platform::Net::CreateTcpSocket(true, &error);
    if (mySocket < 0) {
        myLastError = error;
        return false;
    }
    if (!Platform::Net::SetNoDelay(mySocket, &error)) {
        myLastError = error;
        QV_LOG(LOG_ERROR, "Can't set TCP_NODELAY on TCPSocket. Error=%d", error);
    }
    if (!Platform::Net::BindAny(mySocket, &error)) {
        myLastError = error;
        QV_LOG(LOG_ERROR, "Failed to bind socket; Error = %d", error);
        return false;
    }
    myCore = theCore.load();
    if (!myCore)
        myCore = IoCore::GetInstance();
    if (!myCore->Start() || theRefuseRegistration.load() || !myCore->RegisterSocket(this, mySocket))
        return false;
    myRegistered = true;
    myConnectReference = this;
    myState = kConnecting;
    uint16_t port = uint16_t(myRemote.myPort << 8 | myRemote.myPort >> 8);
    if (!Platform::Iocp::Connect(myCore->GetPort(), mySocket, myRemote.myAddress, port, &myConnectRecord, &error)) {
        myConnectReference.Reset();
        myLastError = error;
        QV_LOG(LOG_ERROR, "Failed to connect; Error=%d", error);
        return false;
    }
    return true;
}

void TCPSocket::OnIoCompleted(void* record, uint32_t bytes)
{
    if (record == &myConnectRecord)
        ConnectCompleted();
    else if (record == &mySendRecord)
        SendCompleted();
    else if (record == &myReceiveRecord)
        ReceiveCompleted(bytes);
    else
        QV_ASSERT(!"unknown operation record");
}

void TCPSocket::ConnectCompleted()
{
    MutexLock lock(myMutex);
    myConnectReference.Reset();
    if (myState == kClosed)
        return;
    QV_ASSERT(myState == kConnecting);
    // The connected socket needs no context update here; the local address is the check.
    bool closed = false;
    int error = 0;
    uint32_t localAddress = 0;
    uint16_t localPort = 0;
    if (!Platform::Net::GetLocalAddress(mySocket, &localAddress, &localPort, &error)) {
        myLastError = error;
        QV_LOG(LOG_ERROR, "Failed to get local address; Error = %d", error);
        closed = CloseInner();
    } else {
        myState = kConnected;
        if (!Platform::Net::SetKeepAlive(mySocket, kKeepAliveIdleSeconds, kKeepAliveIntervalSeconds, &error)) {
            myLastError = error;
            QV_LOG(LOG_ERROR, "Can't set keepalive on TCPSocket. Error=%d", error);
        }
        if (myFilter) {
            WriteBufferChain token;
            if (!myFilter->StartHandshake(token))
                closed = CloseInner();
            else
                closed = QueueSend(token);
        } else {
            closed = StartSend();
        }
        if (myState != kClosed)
            closed = StartReceive() || closed;
    }
    lock.Unlock();
    if (closed) {
        ReportDisconnected();
        return;
    }
    if (SharedPtr<ITCPSocketListener> listener = GetListener(); listener.Get())
        listener->OnConnected();
}

bool TCPSocket::StartReceive()
{
    QV_ASSERT(myMutex.IsHeldByCurrentThread());
    if (!myReceiveChain.Get())
        myReceiveChain = WriteBufferChain::Adopt(WriteBuffer::Create());
    Platform::Iocp::Buffer buffers[kReceiveBufferCount];
    WriteBuffer* block = myReceiveChain.Get();
    for (int i = 0; i < kReceiveBufferCount; ++i) {
        if (!block->myNext.Get() && i + 1 < kReceiveBufferCount)
            block->myNext = WriteBufferChain::Adopt(WriteBuffer::Create());
        QV_ASSERT(block->myUsed == 0);
        buffers[i] = Platform::Iocp::Buffer{uint32_t(block->myCapacity), block->myData};
        block = block->myNext.Get();
    }
    myReceiveReference = this;
    int error = 0;
    if (!Platform::Iocp::Receive(myCore->GetPort(), mySocket, buffers, kReceiveBufferCount, &myReceiveRecord,
                                 &error)) {
        myReceiveReference.Reset();
        myLastError = error;
        return CloseInner();
    }
    return false;
}

void TCPSocket::ReceiveCompleted(uint32_t bytes)
{
    NetworkMonitor::GetInstance()->AddReceived(bytes);
    MutexLock lock(myMutex);
    myReceiveReference.Reset();
    if (myState == kClosed)
        return;
    bool closed = false;
    WriteBufferChain plaintext;
    if (bytes == 0) {
        closed = CloseInner();
    } else {
        // The filled buffers become the received chain; the untouched rest stays posted.
        uint32_t left = bytes;
        WriteBuffer* last = myReceiveChain.Get();
        for (int i = 0; i < kReceiveBufferCount && last; ++i) {
            uint32_t room = uint32_t(last->myCapacity - last->myUsed);
            uint32_t piece = left < room ? left : room;
            last->myUsed += int(piece);
            left -= piece;
            if (left == 0)
                break;
            last = last->myNext.Get();
        }
        QV_ASSERT(left == 0 && last != nullptr);
        WriteBufferChain received = myReceiveChain;
        myReceiveChain = last->myNext;
        last->myNext.Reset();
        if (myFilter) {
            WriteBufferChain sendBack;
            if (!myFilter->Receive(received, sendBack, plaintext))
                closed = CloseInner();
            else
                closed = QueueSend(sendBack);
        } else {
            plaintext = received;
        }
    }
    lock.Unlock();
    bool hasData = false;
    for (WriteBuffer* block = plaintext.Get(); block && !hasData; block = block->myNext.Get())
        hasData = block->myUsed > 0;
    if (hasData) {
        if (SharedPtr<ITCPSocketListener> listener = GetListener(); listener.Get())
            listener->OnData(plaintext);
    }
    if (closed) {
        ReportDisconnected();
        return;
    }
    MutexLock again(myMutex);
    if (myState != kClosed && StartReceive()) {
        again.Unlock();
        ReportDisconnected();
    }
}

bool TCPSocket::QueueSend(WriteBufferChain chain)
{
    QV_ASSERT(myMutex.IsHeldByCurrentThread());
    if (!chain.Get())
        return false;
    if (!mySendHead.Get()) {
        mySendHead = chain;
    } else {
        QV_ASSERT(!mySendTail->myNext.Get());
        mySendTail->myNext = chain;
    }
    WriteBuffer* last = chain.Get();
    while (last->myNext.Get())
        last = last->myNext.Get();
    mySendTail = last;
    return StartSend();
}

bool TCPSocket::StartSend()
{
    QV_ASSERT(myMutex.IsHeldByCurrentThread());
    if (myState != kConnected || mySendReference.Get() || !mySendHead.Get())
        return false;
    Platform::Iocp::Buffer buffers[kMaxSendBuffers];
    int count = 0;
    uint32_t total = 0;
    for (WriteBuffer* block = mySendHead.Get(); block && count < kMaxSendBuffers; block = block->myNext.Get()) {
        buffers[count++] = Platform::Iocp::Buffer{uint32_t(block->myUsed), block->myData};
        total += uint32_t(block->myUsed);
    }
    NetworkMonitor::GetInstance()->AddSent(total);
    myPostedSendBuffers = count;
    mySendReference = this;
    ++thePostedSends;
    thePostedSendBuffers += count;
    int error = 0;
    if (!Platform::Iocp::Send(myCore->GetPort(), mySocket, buffers, count, &mySendRecord, &error)) {
        mySendReference.Reset();
        myLastError = error;
        return CloseInner();
    }
    return false;
}

void TCPSocket::SendCompleted()
{
    MutexLock lock(myMutex);
    mySendReference.Reset();
    if (myState == kClosed)
        return;
    // The port completes a gathered send only once all of it is out.
    for (int i = 0; i < myPostedSendBuffers && mySendHead.Get(); ++i) {
        WriteBufferChain next = mySendHead->myNext;
        mySendHead = next;
    }
    myPostedSendBuffers = 0;
    if (!mySendHead.Get())
        mySendTail.Reset();
    bool closed = StartSend();
    lock.Unlock();
    if (closed)
        ReportDisconnected();
}

void TCPSocket::OnIoFailed(void* record, int error)
{
    MutexLock lock(myMutex);
    if (record == &myConnectRecord)
        myConnectReference.Reset();
    else if (record == &mySendRecord)
        mySendReference.Reset();
    else if (record == &myReceiveRecord)
        myReceiveReference.Reset();
    else
        QV_ASSERT(!"unknown operation record");
    myLastError = error;
    bool closed = CloseInner();
    lock.Unlock();
    if (closed)
        ReportDisconnected();
}

void TCPSocket::HoldForCallback(bool hold)
{
    SharedPtr<TCPSocket> released;
    MutexLock lock(myMutex);
    if (hold) {
        myCallbackReferences.Add(SharedPtr<TCPSocket>(this));
    } else {
        QV_ASSERT(myCallbackReferences.Count() > 0);
        // Let go of the reference after the lock: it may be the last one. It is moved
        // out first, as the array's RemoveLast copies without destroying the slot.
        int last = myCallbackReferences.Count() - 1;
        released = static_cast<SharedPtr<TCPSocket>&&>(myCallbackReferences[last]);
        myCallbackReferences.RemoveLast();
    }
    lock.Unlock();
}

bool TCPSocket::CloseInner()
{
    QV_ASSERT(myMutex.IsHeldByCurrentThread());
    if (myState == kClosed)
        return false;
    int previous = myState;
    myState = kClosed;
    if (mySocket >= 0) {
        if (previous == kConnected) {
            int error = 0;
            if (Platform::Net::Shutdown(mySocket, &error))
                QV_LOG(LOG_DEBUG5, "shutdown() OK");
            else
                QV_LOG(LOG_DEBUG, "Error from shutdown() in Close() (%d)", error);
        }
        if (myRegistered)
            Platform::Iocp::CloseSocket(myCore->GetPort(), mySocket);
        else
            Platform::Net::CloseSocket(mySocket);
        mySocket = -1;
    }
    return true;
}

void TCPSocket::ReportDisconnected()
{
    SharedPtr<ITCPSocketListener> listener;
    {
        MutexLock lock(myMutex);
        listener = static_cast<SharedPtr<ITCPSocketListener>&&>(myListener);
    }
    if (listener.Get())
        listener->OnDisconnected();
}

SharedPtr<ITCPSocketListener> TCPSocket::GetListener()
{
    MutexLock lock(myMutex);
    return myListener;
}

void TCPSocket::Send(WriteBufferChain chain)
{
    if (!chain.Get())
        return;
    MutexLock lock(myMutex);
    bool closed;
    if (myFilter) {
        WriteBufferChain sealed;
        closed = myFilter->Send(chain, sealed) ? QueueSend(sealed) : CloseInner();
    } else {
        closed = QueueSend(chain);
    }
    lock.Unlock();
    if (closed)
        ReportDisconnected();
}

void TCPSocket::Close()
{
    MutexLock lock(myMutex);
    bool closed = CloseInner();
    lock.Unlock();
    if (closed)
        ReportDisconnected();
}

void TCPSocket::ClearListener()
{
    SharedPtr<ITCPSocketListener> old;
    MutexLock lock(myMutex);
    old = static_cast<SharedPtr<ITCPSocketListener>&&>(myListener);
    lock.Unlock();
}

uint32_t TCPSocket::GetRemoteIp() const
{
    MutexLock lock(myMutex);
    return myRemote.myAddress;
}

int TCPSocket::GetError() const
{
    MutexLock lock(myMutex);
    return myLastError;
}

int TCPSocket::GetState() const
{
    MutexLock lock(myMutex);
    return myState;
}

int TCPSocket::GetSocketHandle() const
{
    MutexLock lock(myMutex);
    return mySocket;
}

} // namespace qv::serverbox
