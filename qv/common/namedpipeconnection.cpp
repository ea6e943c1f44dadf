#include "qv/common/namedpipeconnection.h"

#include <algorithm>
#include <utility>

#include "platform/pipe/pipe.h"
#include "platform/thread/thread.h"
#include "qv/common/imessagehandler.h"
#include "qv/common/logger.h"
#include "qv/common/messagereader.h"

namespace qv::common {

namespace {

// The incoming queue's record: 16-bit size (type + body), 16-bit type, body, in host order.
constexpr uint32_t kQueueHeaderSize = 4;

} // namespace

NamedPipeConnection::NamedPipeConnection(int pipe) : myPipe(pipe)
{
    myReaderStarted.store(true, std::memory_order_release);
    if (!Start()) {
        myReaderStarted.store(false, std::memory_order_release);
        Shutdown();
    }
}

NamedPipeConnection::NamedPipeConnection(const char* name)
{
    int error = 0;
    int pipe = Platform::PipeConnect(name, &error);
    if (pipe < 0) {
        QV_LOG(LOG_ERROR, "CreateFileA failed %u", static_cast<unsigned>(error));
        return;
    }
    myPipe = pipe;
    myReaderStarted.store(true, std::memory_order_release);
    if (!Start()) {
        myReaderStarted.store(false, std::memory_order_release);
        Shutdown();
    }
}

NamedPipeConnection::~NamedPipeConnection()
{
    if (myReaderStarted.load(std::memory_order_acquire)) {
        // The reader cannot wait for itself: a connection is never destroyed on it.
        QV_ASSERT(GetThreadId() != Platform::GetCurrentThreadId());
        RequestStop();
        Shutdown();  // the reader wakes at once
        Join();
    }
    MutexLock lock(myLock);
    if (myPipe >= 0) {
        Platform::PipeClose(myPipe);
        myPipe = -1;
    }
    Platform::PipeClose(myPipeToClose);
    myPipeToClose = -1;
}

void NamedPipeConnection::Send(WriteableMemoryStream& stream)
{
    MutexLock lock(myLock);
    if (IsClosed())
        return;
    WriteBufferChain chain = stream.TakeBuffers();
    for (WriteBuffer* block = chain.Get(); block; block = block->myNext.Get()) {
        if (!Platform::PipeSendAll(myPipe, block->myData, static_cast<size_t>(block->myUsed))) {
            lock.Unlock();
            chain.Reset();  // the unsent rest is released too
            Shutdown();
            return;
        }
    }
}

bool NamedPipeConnection::PopMessage(MessageReader& message)
{
    MutexLock lock(myLock);
    bool popped = false;
    if (myQueue.GetAvailable() >= kQueueHeaderSize) {
        uint16_t header[2];
        myQueue.Peek(header, sizeof header);
        if (myQueue.GetAvailable() >= header[0] + 2u) {
            myQueue.Skip(sizeof header);
            uint8_t piece[kPieceSize];
            uint32_t left = header[0] - 2u;
            while (left > 0) {
                uint32_t n = myQueue.Read(piece, std::min<uint32_t>(left, kPieceSize));
                myBodies.Write(piece, n);
                left -= n;
            }
            message.mySize = header[0];
            message.myType = header[1];
            message.mySource = &myBodies;
            message.myOwnsSource = false;
            message.myFlag = false;
            popped = true;
        }
    }
    if (myQueue.IsEmpty())
        myDataAvailable.Reset();
    return popped;
}

bool NamedPipeConnection::Receive(MessageReader& message)
{
    // Messages that arrived before the close are still handed out. The end is the
    // reader's to see: it queues what it read before it shuts the connection down.
    for (;;) {
        if (PopMessage(message))
            return true;
        {
            MutexLock lock(myLock);
            if (myPipe < 0)
                return false;
        }
        myDataAvailable.Wait();
    }
}

bool NamedPipeConnection::TryReceive(MessageReader& message)
{
    return PopMessage(message);
}

bool NamedPipeConnection::ReceiveWithin(MessageReader& message, uint32_t milliseconds, bool& timedOut)
{
    if (myDataAvailable.Wait(milliseconds)) {
        timedOut = false;
        return PopMessage(message);
    }
    timedOut = true;
    return false;
}

void NamedPipeConnection::Close()
{
    Shutdown();
}

void NamedPipeConnection::Release()
{
    delete this;
}

bool NamedPipeConnection::IsClosed()
{
    MutexLock lock(myLock);
    return myPipe < 0 || Platform::PipeIsBroken(myPipe);
}

void NamedPipeConnection::Shutdown()
{
    QV_ASSERT(!myLock.IsHeldByCurrentThread());
    MutexLock lock(myLock);
    if (myPipe < 0)
        return;
    Platform::PipeShutdown(myPipe);
    myPipeToClose = myPipe;
    myPipe = -1;
    myDataAvailable.Set();
    IMessageHandler* handler = std::exchange(myHandler, nullptr);
    lock.Unlock();
    if (handler)
        handler->OnDisconnected();
}

int NamedPipeConnection::DetachPipeHandle()
{
    if (IsClosed())
        return -1;
    MutexLock lock(myLock);
    int pipe = std::exchange(myPipe, -1);
    myDataAvailable.Set();
    return pipe;
}

void NamedPipeConnection::SetMessageHandler(IMessageHandler* handler)
{
    {
        MutexLock lock(myLock);
        myHandler = handler;
    }
    WriteableMemoryStream reply;
    if (!handler->OnConnected(reply)) {
        Close();
        return;
    }
    Send(reply);
    MessageReader message;
    while (TryReceive(message)) {
        reply.ResetMessages();
        if (!handler->OnMessage(message, reply)) {
            Close();
            return;
        }
        Send(reply);
    }
}

void NamedPipeConnection::QueueFrame(const MessageReader& header)
{
    // Called with the lock held; the body follows in the raw buffer.
    uint16_t record[2] = {static_cast<uint16_t>(header.GetSize()), header.GetType()};
    myQueue.Write(record, sizeof record);
    uint8_t piece[kPieceSize];
    uint32_t left = header.GetBodySize();
    while (left > 0) {
        uint32_t n = myRaw.Read(piece, std::min<uint32_t>(left, kPieceSize));
        QV_ASSERT(n > 0);
        myQueue.Write(piece, n);
        left -= n;
    }
    myDataAvailable.Set();
}

void NamedPipeConnection::Run()
{
    SetName("NamedPipeConnection");
    uint8_t buffer[kReadSize];
    // Frames already buffered are parsed even when the peer has ended meanwhile; the
    // end is seen by the read that returns nothing.
    while (!IsStopRequested()) {
        bool failed = false;
        while (!IsStopRequested()) {
            uint16_t bodyLength = 0;
            FrameStatus status = PeekFrame(myRaw, &bodyLength);
            if (status == FrameStatus::TooLong) {
                QV_LOG(LOG_ERROR, "received frame over the length limit, closing the connection");
                failed = true;
                break;
            }
            if (status == FrameStatus::Incomplete)
                break;
            MessageReader header;
            ReadFrameHeader(myRaw, header);
            MutexLock lock(myLock);
            if (myPipe < 0) {
                failed = true;
                break;
            }
            QueueFrame(header);
            IMessageHandler* handler = myHandler;
            if (!handler)
                continue;
            MessageReader message;
            bool popped = PopMessage(message);
            lock.Unlock();
            if (!popped) {
                failed = true;
                break;
            }
            WriteableMemoryStream reply;
            if (!handler->OnMessage(message, reply)) {
                failed = true;
                break;
            }
            Send(reply);
        }
        if (failed)
            break;

        int pipe;
        {
            MutexLock lock(myLock);
            pipe = myPipe;
        }
        if (pipe < 0)
            break;
        bool readable = false;
        while (!IsStopRequested()) {
            Platform::PipeWaitResult wait = Platform::PipeWaitReadable(pipe, kWaitSliceMs);
            if (wait == Platform::PipeWaitResult::TimedOut) {
                MutexLock lock(myLock);
                if (myPipe < 0)
                    break;
                continue;
            }
            readable = wait == Platform::PipeWaitResult::Readable;
            break;
        }
        if (!readable)
            break;
        long n;
        {
            MutexLock lock(myLock);
            if (myPipe < 0)
                break;
            bool wouldBlock = false;
            n = Platform::PipeReceiveNow(myPipe, buffer, sizeof buffer, &wouldBlock);
            if (n < 0 && wouldBlock)
                continue;
        }
        if (n <= 0)
            break;
        myRaw.Write(buffer, static_cast<uint32_t>(n));
    }
    myReaderFinished.store(true, std::memory_order_release);
    Shutdown();
}

} // namespace qv::common
