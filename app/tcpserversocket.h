#pragma once
// A listening TCP socket of the tool link.

#include "app/toollink.h"

#include <cstdint>

class TcpConnection;

class ToolLinkServerSocket {
public:
    virtual ~ToolLinkServerSocket() = default;
    virtual TcpConnection* Accept() = 0;
    virtual bool WaitForConnection(uint32_t seconds, TcpConnection* other) = 0;
    virtual bool WaitForConnection(uint32_t seconds) = 0;
    virtual int32_t GetPort() const = 0;
};

class TcpServerSocket : public ToolLinkServerSocket {
public:
    static constexpr int kBacklog = 5;

    TcpServerSocket() = default;
    ~TcpServerSocket() override;
    TcpServerSocket(const TcpServerSocket&) = delete;
    TcpServerSocket& operator=(const TcpServerSocket&) = delete;

    // Listens on the first free port of base … base + count - 1; false when none.
    bool Listen(int32_t basePort, uint32_t count);
    bool Relisten();

    // A new connection (owned by the caller), or null.
    TcpConnection* Accept() override;
    bool WaitForConnection(uint32_t seconds, TcpConnection* other) override;
    bool WaitForConnection(uint32_t seconds) override { return WaitForConnection(seconds, nullptr); }
    int32_t GetPort() const override { return m_port; }
    bool IsListening() const { return m_listening; }
    SocketRecord* GetRecord() const { return m_record; }

private:
    void CloseRecord();

    SocketRecord* m_record = nullptr;
    int32_t m_port = 0;
    bool m_listening = false;
};
