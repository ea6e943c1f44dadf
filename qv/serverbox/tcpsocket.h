#pragma once
// One outgoing IPv4 TCP connection on the I/O core: it connects as soon as it is made,
// keeps at most one send and one receive in flight, moves data as write-buffer chains
// (optionally through its TLS filter) and reports to one listener. A queued operation
// and a worker inside a callback each hold a reference, so the socket outlives its
// owner's release until they are done. The listener hears OnDisconnected at most once.

#include <cstdint>
#include <memory>

#include "qv/common/hybridarray.h"
#include "qv/common/mutex.h"
#include "qv/common/pooled.h"
#include "qv/common/shared.h"
#include "qv/common/sharedptr.h"
#include "qv/common/writebuffer.h"
#include "qv/serverbox/iocore.h"
#include "qv/serverbox/sockaddrin.h"

namespace qv::serverbox {

class SslFilter;

class ITCPSocketListener : public qv::common::Shared<ITCPSocketListener> {
public:
    virtual void OnConnected() = 0;
    // A chain of received plaintext.
    virtual void OnData(qv::common::SharedPtr<qv::common::WriteBuffer> chain) = 0;
    virtual void OnDisconnected() = 0;

protected:
    virtual ~ITCPSocketListener() = default;
};

class TCPSocket final : public IIoCoreListener, public qv::common::Pooled<TCPSocket>, public qv::common::Shared<TCPSocket> {
public:
    enum State { kNew = 0, kConnecting = 1, kConnected = 2, kClosed = 3 };
    static constexpr int kReceiveBufferCount = 4;
    static constexpr int kMaxSendBuffers = 4;
    static constexpr int kKeepAliveIdleSeconds = 10;
    static constexpr int kKeepAliveIntervalSeconds = 3;

    // Connects at once; a connect that cannot start reports OnDisconnected before this
    // returns. hostName (TLS): the name the server's certificate must carry.
    static qv::common::SharedPtr<TCPSocket> Create(const SockAddrIn& remote, bool useTls,
                                                   qv::common::SharedPtr<ITCPSocketListener> listener,
                                                   uint32_t expectedKeyValue, const char* hostName = nullptr);

    void Send(qv::common::SharedPtr<qv::common::WriteBuffer> chain);
    void Close();
    void ClearListener();
    uint32_t GetRemoteIp() const;
    int GetError() const;
    int GetState() const;
    const char* GetRemoteText() const { return myRemoteText; }
    int GetSocketHandle() const;

    // IIoCoreListener
    void OnIoCompleted(void* record, uint32_t bytes) override;
    void OnIoFailed(void* record, int error) override;
    void HoldForCallback(bool hold) override;

    // Shared
    int AddRef() override;
    int Release() override;
    void Destroy() override;

    // Test seams, set while no socket exists: the core to use (null: the process's), a
    // refused registration, and counters of posted sends and their buffers.
    static void SetIoCore(IoCore* core);
    static void SetRefuseRegistration(bool refuse);
    static int GetPostedSendCount();
    static int GetPostedSendBufferCount();
    // Sockets not yet destroyed.
    static int GetLiveCount();

private:
    TCPSocket(const SockAddrIn& remote, bool useTls, qv::common::SharedPtr<ITCPSocketListener> listener,
              uint32_t expectedKeyValue, const char* hostName);
    ~TCPSocket() override;

    bool Connect();
    void ConnectCompleted();
    void SendCompleted();
    void ReceiveCompleted(uint32_t bytes);
    // Each returns true when it closed the socket (the caller then reports it).
    bool StartReceive();
    bool StartSend();
    bool QueueSend(qv::common::SharedPtr<qv::common::WriteBuffer> chain);
    bool CloseInner();
    void ReportDisconnected();
    qv::common::SharedPtr<ITCPSocketListener> GetListener();

    mutable qv::common::Mutex myMutex;
    qv::common::SharedPtr<qv::common::WriteBuffer> myReceiveChain;
    qv::common::SharedPtr<qv::common::WriteBuffer> mySendHead;
    qv::common::SharedPtr<qv::common::WriteBuffer> mySendTail;
    int myPostedSendBuffers = 0;
    std::unique_ptr<SslFilter> myFilter;  // only with TLS
    int mySocket = -1;
    bool myRegistered = false;
    bool myUseTls;
    int myState = kNew;
    qv::common::SharedPtr<TCPSocket> myConnectReference;
    qv::common::SharedPtr<TCPSocket> mySendReference;
    qv::common::SharedPtr<TCPSocket> myReceiveReference;
    qv::common::SafeHybridArray<qv::common::SharedPtr<TCPSocket>, 3> myCallbackReferences;
    int myConnectRecord = 0;
    int mySendRecord = 0;
    int myReceiveRecord = 0;
    qv::common::SharedPtr<ITCPSocketListener> myListener;
    int myLastError = 0;
    char myRemoteText[32] = {};  // "255.255.255.255:65535" and its terminator fit
    SockAddrIn myRemote;
    IoCore* myCore = nullptr;
    std::atomic<int> myReferences{1};
};

} // namespace qv::serverbox
