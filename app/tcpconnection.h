#pragma once
// A connected TCP stream or a UDP socket of the tool link.

#include "app/toollink.h"

#include <cstdint>

class ToolLinkConnection {
public:
    virtual ~ToolLinkConnection() = default;
    virtual SocketResult WaitReadable(int32_t microseconds) = 0;
    virtual SocketResult SelectAny(ToolLinkConnection* const* connections, uint32_t count, int32_t microseconds) = 0;
    virtual SocketResult IsReadable(int32_t microseconds) = 0;
    virtual SocketResult Receive(void* buffer, uint32_t size, uint32_t* received) = 0;
    virtual SocketResult SendAll(const void* data, uint32_t length) = 0;
    virtual SocketResult Send(const void* data, uint32_t length, uint32_t* sent) = 0;
    virtual void Close() = 0;
    virtual bool IsConnectedStream() const = 0;
    virtual void OnIdle() = 0;
    virtual uint16_t GetPeerPort() const = 0;
    virtual void SetReplyPort(int32_t port) = 0;
    virtual const char* GetPeerAddressText() = 0;
    virtual int32_t GetType() const = 0;
    // The socket handle, or -1 without a record.
    virtual int32_t GetHandle() const = 0;
};

class TcpConnection : public ToolLinkConnection {
public:
    static constexpr uint32_t kMaxSendChunk = 1048576;
    static constexpr uint32_t kMaxSelected = 64;
    // Keep-alive: first probe after 15 s of silence, then one a second.
    static constexpr int kKeepAliveIdleSeconds = 15;
    static constexpr int kKeepAliveIntervalSeconds = 1;

    TcpConnection() = default;
    // Adopts a record (accepted connections).
    explicit TcpConnection(SocketRecord* record) : m_record(record) {}
    ~TcpConnection() override { Close(); }
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // A dotted address or, failing that, a name; nothing happens when neither resolves.
    void Connect(const char* host, uint16_t port, bool datagram);
    // hostOrderAddress is the IPv4 address in host order.
    void ConnectToAddress(uint32_t hostOrderAddress, uint16_t port, bool datagram);

    SocketResult WaitReadable(int32_t microseconds) override;
    SocketResult SelectAny(ToolLinkConnection* const* connections, uint32_t count, int32_t microseconds) override;
    SocketResult IsReadable(int32_t microseconds) override;
    SocketResult Receive(void* buffer, uint32_t size, uint32_t* received) override;
    SocketResult SendAll(const void* data, uint32_t length) override;
    SocketResult Send(const void* data, uint32_t length, uint32_t* sent) override;
    void Close() override;
    bool IsConnectedStream() const override { return m_record != nullptr && !m_record->isDatagram; }
    void OnIdle() override {}
    uint16_t GetPeerPort() const override { return m_record ? m_record->peerAddress.port : 0; }
    void SetReplyPort(int32_t port) override;
    const char* GetPeerAddressText() override;
    int32_t GetType() const override { return 0; }
    int32_t GetHandle() const override { return m_record ? m_record->handle : -1; }
    // Maps the last error; a closed stream closes this connection.
    virtual SocketResult HandleError(const char* operation);

    SocketRecord* GetRecord() const { return m_record; }

private:
    SocketResult Closing(SocketResult result);
    SocketResult WaitOn(const int32_t* handles, uint32_t count, int32_t microseconds);

    SocketRecord* m_record = nullptr;
    char m_peerText[16] = {};
};
