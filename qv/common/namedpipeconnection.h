#pragma once
// A message connection over a local byte pipe. A reader thread owned by the
// connection splits the bytes into frames and queues them for Receive, or, with a
// message handler installed, hands each to the handler and sends its reply. Sends run
// on the caller's thread and hold the lock for a whole chain, so one sender's
// messages are never interleaved with another's. A frame longer than the limit is a
// protocol error that closes the connection.

#include <atomic>
#include <cstdint>

#include "qv/common/event.h"
#include "qv/common/iconnection.h"
#include "qv/common/mutex.h"
#include "qv/common/thread.h"
#include "qv/common/writeablememorystream.h"

namespace qv::common {

class IMessageHandler;

class NamedPipeConnection : public Thread, public IConnection {
public:
    static constexpr uint32_t kReadSize = 8192;
    static constexpr uint32_t kWaitSliceMs = 1000;
    static constexpr uint32_t kPieceSize = 1024;

    // Takes a connected pipe handle (owned from now on) and starts the reader.
    explicit NamedPipeConnection(int pipe);
    // Connects to the pipe at name; on failure logs and stays closed, with no reader.
    explicit NamedPipeConnection(const char* name);
    ~NamedPipeConnection() override;

    void Send(WriteableMemoryStream& stream) override;
    bool Receive(MessageReader& message) override;
    bool TryReceive(MessageReader& message) override;
    bool ReceiveWithin(MessageReader& message, uint32_t milliseconds, bool& timedOut) override;
    void Close() override;
    void Release() override;
    bool IsClosed() override;
    bool HasError() override { return false; }
    const char* GetErrorText() override { return ""; }

    void SetMessageHandler(IMessageHandler* handler);
    // Hands the pipe out (-1 when closed); the connection has none afterwards.
    int DetachPipeHandle();
    void Shutdown();

    bool HasReaderFinished() const { return myReaderFinished.load(std::memory_order_acquire); }

protected:
    void Run() override;

private:
    bool PopMessage(MessageReader& message);
    // Queues one whole frame from the raw buffer; false on a protocol error.
    void QueueFrame(const MessageReader& header);

    Mutex myLock;
    std::atomic<bool> myReaderFinished{false};
    std::atomic<bool> myReaderStarted{false};
    Event myDataAvailable;
    WriteableMemoryStream myQueue;
    WriteableMemoryStream myRaw;
    WriteableMemoryStream myBodies;
    int myPipe = -1;
    // Shut down but not closed: closed once the reader is joined, so its number
    // cannot be reused under the reader.
    int myPipeToClose = -1;
    IMessageHandler* myHandler = nullptr;
};

} // namespace qv::common
