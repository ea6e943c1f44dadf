#pragma once
// An event-driven message connection over a TCPSocket: a subclass's IMessageHandler
// callbacks run on I/O worker threads when the connection comes up, for each message
// and once when it goes down. The peer's name is resolved first; messages sent before
// the socket exists are queued and go out first. The handler keeps itself alive while
// a resolution is pending and while connected; Destroy (the subclass's) runs when the
// last reference goes.

#include <atomic>
#include <cstdint>

#include "qv/common/imessagehandler.h"
#include "qv/common/mutex.h"
#include "qv/common/shared.h"
#include "qv/common/sharedptr.h"
#include "qv/common/writeablememorystream.h"
#include "qv/serverbox/readstream.h"
#include "qv/serverbox/resolver.h"
#include "qv/serverbox/socketlistenerpart.h"
#include "qv/serverbox/tcpsocket.h"

namespace qv::serverbox {

class MessageHandler : public qv::common::IMessageHandler,
                       public Resolver::Callback,
                       public qv::common::Shared<MessageHandler> {
public:
    enum State { kNotStarted = 0, kResolving = 1, kConnecting = 2, kConnected = 3, kDisconnected = 4 };
    static constexpr int kMessagesBetweenYields = 10;
    static constexpr uint32_t kMaxMessageLength = qv::common::WriteableMemoryStream::kMaxTcpMessageLength;
    using ReadStream = serverbox::ReadStream<false>;

    // Resolves host and connects to port; false when already started. resolver null:
    // the process's.
    bool Connect(const char* host, uint16_t port, bool useTls, uint32_t expectedKeyValue,
                 Resolver* resolver = nullptr);
    // Sends the writer's messages (queued until the socket exists). Never from inside
    // OnConnected, which holds the handler's lock: write into its writer instead.
    bool SendMessage(qv::common::WriteableMemoryStream& writer);
    void Disconnect();
    bool IsDisconnected() const;
    int GetState() const;
    uint32_t GetControlValue() const;

    // Shared: the count starts at 1 for the creator (SharedPtr::Adopt); Destroy is the
    // subclass's.
    int AddRef() override { return myReferences.fetch_add(1, std::memory_order_relaxed) + 1; }
    int Release() override { return myReferences.fetch_sub(1, std::memory_order_acq_rel) - 1; }

    // Resolver::Callback
    void OnResolved(const char* name, const SockAddrIn* address, int length) override;

    // The socket's events (through the listener part).
    void OnSocketConnected();
    void OnSocketData(qv::common::SharedPtr<qv::common::WriteBuffer> chain);
    void OnSocketDisconnected();
    int AddReference() { return AddRef(); }
    int ReleaseReference() { return Release(); }
    void DestroyShared() { Destroy(); }

protected:
    MessageHandler() = default;
    // Only once disconnected (or never started).
    ~MessageHandler() override;

private:
    qv::common::SharedPtr<ITCPSocketListener> AsListener() { return &myListenerPart; }
    // Calls OnDisconnected once and drops the reference held while connected.
    void ReportEnd();
    // Entered with the mutex held, left with it released: hands out buffered messages.
    void ProcessFrames();
    // Under the mutex, with no socket: the end needs no callback, only the reference.
    qv::common::SharedPtr<MessageHandler> TakeConnectedReference();

    uint32_t myControlValue = 0;
    int myState = kNotStarted;
    mutable qv::common::Mutex myMutex;
    qv::common::SharedPtr<TCPSocket> mySocket;
    ReadStream myIncoming;
    ReadStream myOutgoing;  // written before the socket existed
    qv::common::SharedPtr<MessageHandler> myConnectedReference;
    qv::common::SharedPtr<MessageHandler> myResolvingReference;
    bool myUseTls = false;
    uint16_t myPort = 0;
    uint32_t myExpectedKeyValue = 0;
    bool myEndReported = false;
    bool myProcessing = false;
    std::atomic<int> myReferences{1};
    SocketListenerPart<MessageHandler> myListenerPart{this};
};

} // namespace qv::serverbox
