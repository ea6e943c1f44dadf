#include "qv/serverbox/messagehandler.h"

#include <utility>

#include "platform/thread/thread.h"
#include "qv/common/assert.h"
#include "qv/common/messagereader.h"
#include "qv/serverbox/messageframes.h"

namespace qv::serverbox {

using qv::common::MessageReader;
using qv::common::MessageWriter;
using qv::common::MutexLock;
using qv::common::SharedPtr;
using qv::common::WriteableMemoryStream;
using qv::common::WriteBuffer;
using qv::common::WriteBufferChain;

MessageHandler::~MessageHandler()
{
    QV_ASSERT(myState == kNotStarted || myState == kDisconnected);
    QV_ASSERT(!myConnectedReference);
}

bool MessageHandler::Connect(const char* host, uint16_t port, bool useTls, uint32_t expectedKeyValue,
                             Resolver* resolver)
{
    {
        MutexLock lock(myMutex);
        if (myState != kNotStarted)
            return false;
        myState = kResolving;
        myPort = port;
        myUseTls = useTls;
        myExpectedKeyValue = expectedKeyValue;
        myResolvingReference = this;
        myConnectedReference = this;
    }
    (resolver ? resolver : Resolver::GetInstance())->Resolve(host, this);
    return true;
}

SharedPtr<MessageHandler> MessageHandler::TakeConnectedReference()
{
    QV_ASSERT(myMutex.IsHeldByCurrentThread());
    return std::move(myConnectedReference);
}

void MessageHandler::OnResolved(const char* name, const SockAddrIn* address, int)
{
    SharedPtr<MessageHandler> self(this);
    SharedPtr<MessageHandler> resolving;
    SharedPtr<MessageHandler> connected;
    MutexLock lock(myMutex);
    QV_ASSERT(myResolvingReference);
    resolving = std::move(myResolvingReference);
    if (myState == kDisconnected) {
        connected = TakeConnectedReference();
        return;
    }
    if (!address) {
        // No socket: no callback, but the reference held while connected goes too.
        myState = kDisconnected;
        connected = TakeConnectedReference();
        return;
    }
    QV_ASSERT(myState == kResolving && !mySocket);
    SockAddrIn remote = *address;
    remote.myPort = uint16_t(myPort << 8 | myPort >> 8);
    // Set first: a connect that fails at once reports during Create.
    myState = kConnecting;
    SharedPtr<TCPSocket> socket = TCPSocket::Create(remote, myUseTls, AsListener(), myExpectedKeyValue, name);
    if (myState == kDisconnected) {
        lock.Unlock();
        socket->ClearListener();
        ReportEnd();
        return;
    }
    mySocket = socket;
    // Handed on under the lock: a send made as soon as the socket is visible must not
    // overtake what was queued before it.
    socket->Send(myOutgoing.TakeAll());
}

bool MessageHandler::SendMessage(WriteableMemoryStream& writer)
{
    QV_ASSERT(!myMutex.IsHeldByCurrentThread());
    MutexLock lock(myMutex);
    QV_ASSERT(myState != kNotStarted);
    if (mySocket) {
        SharedPtr<TCPSocket> socket = mySocket;
        lock.Unlock();
        socket->Send(writer.TakeBuffers());
    } else {
        myOutgoing.AppendChain(writer.TakeBuffers());
    }
    return true;
}

void MessageHandler::Disconnect()
{
    SharedPtr<MessageHandler> connected;
    MutexLock lock(myMutex);
    SharedPtr<TCPSocket> socket = std::move(mySocket);
    int previous = myState;
    myState = kDisconnected;
    if (!socket) {
        // Not connected yet: nothing to report, but the handler must not stay alive for
        // ever. A pending resolution still drops its own reference when it answers.
        if (previous != kNotStarted)
            connected = TakeConnectedReference();
        lock.Unlock();
        return;
    }
    lock.Unlock();
    socket->ClearListener();
    socket->Close();
    ReportEnd();
}

bool MessageHandler::IsDisconnected() const
{
    MutexLock lock(myMutex);
    return myState == kDisconnected;
}

int MessageHandler::GetState() const
{
    MutexLock lock(myMutex);
    return myState;
}

uint32_t MessageHandler::GetControlValue() const
{
    MutexLock lock(myMutex);
    return myControlValue;
}

void MessageHandler::ReportEnd()
{
    SharedPtr<MessageHandler> connected;
    MutexLock lock(myMutex);
    bool report = !myEndReported;
    myEndReported = true;
    connected = TakeConnectedReference();
    lock.Unlock();
    if (report)
        HandleDisconnected();
}

void MessageHandler::OnSocketConnected()
{
    SharedPtr<MessageHandler> self(this);
    MutexLock lock(myMutex);
    if (myState != kConnecting)
        return;  // disconnected meanwhile
    myState = kConnected;
    MessageWriter writer;
    writer.SetMessageLimit(kMaxMessageLength);
    if (!HandleConnected(writer)) {
        SharedPtr<TCPSocket> socket = std::move(mySocket);
        myState = kDisconnected;
        lock.Unlock();
        if (socket) {
            socket->ClearListener();
            socket->Close();
        }
        ReportEnd();
        return;
    }
    SharedPtr<TCPSocket> socket = mySocket;
    lock.Unlock();
    if (socket)
        socket->Send(writer.TakeBuffers());
    // Messages that arrived before the connection was reported.
    myMutex.Lock();
    ProcessFrames();
}

void MessageHandler::OnSocketData(SharedPtr<WriteBuffer> chain)
{
    SharedPtr<MessageHandler> self(this);
    myMutex.Lock();
    myIncoming.AppendChain(chain);
    ProcessFrames();
}

void MessageHandler::ProcessFrames()
{
    QV_ASSERT(myMutex.IsHeldByCurrentThread());
    // Data may arrive before the connection is reported: it waits for OnConnected.
    // One thread at a time hands out messages, so they are handled in order; frames
    // added meanwhile are picked up by the thread already at it.
    if (myState != kConnected || myProcessing) {
        myMutex.Unlock();
        return;
    }
    myProcessing = true;
    SharedPtr<TCPSocket> closing;
    bool failed = false;
    int handled = 0;
    while (mySocket && myState != kDisconnected) {
        MessageReader message;
        FrameResult result = TakeFrame(myIncoming, message, mySocket->GetRemoteIp(), myControlValue);
        if (result == FrameResult::kIncomplete)
            break;
        if (result == FrameResult::kControlFailed) {
            failed = true;
            break;
        }
        if (result == FrameResult::kControl)
            continue;
        SharedPtr<TCPSocket> socket = mySocket;
        myMutex.Unlock();
        MessageWriter reply;
        reply.SetMessageLimit(kMaxMessageLength);
        bool keep = HandleMessage(message, reply);
        socket->Send(reply.TakeBuffers());
        if (++handled % kMessagesBetweenYields == 0)
            Platform::YieldThread();
        myMutex.Lock();
        if (!mySocket)
            break;
        if (!keep) {
            failed = true;
            break;
        }
    }
    myProcessing = false;
    if (failed) {
        closing = std::move(mySocket);
        myState = kDisconnected;
    }
    myMutex.Unlock();
    if (closing) {
        closing->ClearListener();
        closing->Close();
        ReportEnd();
    }
}

void MessageHandler::OnSocketDisconnected()
{
    SharedPtr<MessageHandler> self(this);
    MutexLock lock(myMutex);
    SharedPtr<TCPSocket> socket = std::move(mySocket);
    myState = kDisconnected;
    lock.Unlock();
    // Without a socket the end was reported already, or the socket is still being
    // created (a connect that failed at once): the resolver callback reports it then.
    if (socket) {
        socket->ClearListener();
        ReportEnd();
    }
}

} // namespace qv::serverbox
