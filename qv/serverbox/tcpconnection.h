#pragma once
// A blocking message connection over a TCPSocket: the owner's thread sends framed
// messages and waits, with or without a time-out, for the next one. The peer's name is
// resolved first; what is sent before the socket exists is queued and goes out first.
// The connection keeps itself alive while a resolution is pending and until its owner
// calls Release (or CloseAndRelease); the socket's reference keeps it alive while the
// socket may still call it.

#include <atomic>
#include <cstdint>

#include "qv/common/event.h"
#include "qv/common/iconnection.h"
#include "qv/common/messagereader.h"
#include "qv/common/mutex.h"
#include "qv/common/sharedptr.h"
#include "qv/common/writeablememorystream.h"
#include "qv/serverbox/readstream.h"
#include "qv/serverbox/resolver.h"
#include "qv/serverbox/socketlistenerpart.h"
#include "qv/serverbox/tcpsocket.h"

namespace qv::serverbox {

class TCPConnection final : public qv::common::IConnection, public Resolver::Callback {
public:
    enum State { kResolving = 0, kConnecting = 1, kConnected = 2, kDisconnected = 3 };
    static constexpr const char* kErrorText =
        "FIXME: This is an error code message. Please use GetError to get the windows error code instead";
    // Writers for this connection may use the whole 16-bit body length.
    static constexpr uint32_t kMaxMessageLength = qv::common::WriteableMemoryStream::kMaxTcpMessageLength;
    using ReadStream = serverbox::ReadStream<false>;

    // A connection in the resolving state holding the owner's reference.
    static TCPConnection* Create();

    // Resolves host (dotted or a name) and connects to port; false when it was already
    // started. resolver null: the process's.
    bool Connect(const char* host, uint16_t port, bool useTls, uint32_t expectedKeyValue,
                 Resolver* resolver = nullptr);

    // IConnection
    void Send(qv::common::WriteableMemoryStream& writer) override;
    bool Receive(qv::common::MessageReader& message) override;
    bool TryReceive(qv::common::MessageReader& message) override;
    bool ReceiveWithin(qv::common::MessageReader& message, uint32_t milliseconds, bool& timedOut) override;
    void Close() override;
    // Drops the owner's reference.
    void Release() override;
    bool IsClosed() override;
    bool HasError() override;
    const char* GetErrorText() override { return kErrorText; }

    int GetState() const;
    int GetLastError() const;
    uint32_t GetControlValue() const;

    // Resolver::Callback
    void OnResolved(const char* name, const SockAddrIn* address, int length) override;

    // The socket's events (through the listener part).
    void OnSocketConnected();
    void OnSocketData(qv::common::SharedPtr<qv::common::WriteBuffer> chain);
    void OnSocketDisconnected();
    int AddReference() { return myReferences.fetch_add(1, std::memory_order_relaxed) + 1; }
    int ReleaseReference() { return myReferences.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    void DestroyShared() { delete this; }

    // Connections not yet destroyed.
    static int GetLiveCount();

private:
    TCPConnection();
    ~TCPConnection() override;

    // Under the mutex: true with an application message in message.
    bool ReadLocked(qv::common::MessageReader& message);
    qv::common::SharedPtr<ITCPSocketListener> AsListener() { return &myListenerPart; }

    mutable qv::common::Mutex myMutex;
    qv::common::Event myEvent;  // set whenever data arrives or the connection ends
    qv::common::SharedPtr<TCPSocket> mySocket;
    ReadStream myQueued;  // sent before the socket existed
    uint16_t myPort = 0;
    bool myUseTls = false;
    ReadStream myIncoming;
    qv::common::SharedPtr<ITCPSocketListener> mySelfReference;
    qv::common::SharedPtr<ITCPSocketListener> myResolvingReference;
    int myLastError = 0;
    uint32_t myExpectedKeyValue = 0;
    uint32_t myControlValue = 0;
    int myState = kResolving;
    bool myStarted = false;
    std::atomic<int> myReferences{0};
    SocketListenerPart<TCPConnection> myListenerPart{this};
};

} // namespace qv::serverbox
