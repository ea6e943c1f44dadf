#include "app/tcpserversocket.h"

#include "app/tcpconnection.h"
#include "kestle/memory/memallochelper.h"
#include "platform/net/net.h"

TcpServerSocket::~TcpServerSocket() { CloseRecord(); }

void TcpServerSocket::CloseRecord() {
    CloseSocketRecord(m_record);
    m_record = nullptr;
    m_listening = false;
}

bool TcpServerSocket::Listen(int32_t basePort, uint32_t count) {
    CloseRecord();
    m_port = BindFirstFreePort(&m_record, basePort, count, false);
    if (m_port == 0)
        return false;
    int error = 0;
    if (!Platform::Net::Listen(m_record->handle, kBacklog, &error)) {
        ReportSocketError("listen");
        return false;
    }
    m_listening = true;
    Platform::Net::SetKeepAlive(m_record->handle, TcpConnection::kKeepAliveIdleSeconds,
                                TcpConnection::kKeepAliveIntervalSeconds, nullptr);
    return true;
}

bool TcpServerSocket::Relisten() { return Listen(m_port, 1); }

TcpConnection* TcpServerSocket::Accept() {
    if (!m_record)
        return nullptr;
    const int32_t handle = Platform::Net::Accept(m_record->handle, nullptr);
    if (handle == Platform::Net::kInvalidSocket)
        return nullptr;
    SocketRecord* record = System::Memory::NewObject<SocketRecord>(nullptr);
    TcpConnection* connection = record ? System::Memory::NewObject<TcpConnection>(nullptr, record) : nullptr;
    if (!connection) {
        System::Memory::DeleteObject(record);
        Platform::Net::CloseSocket(handle);
        return nullptr;
    }
    record->handle = handle;
    // Accepted sockets share the listening socket's non-blocking mode.
    SetSocketNonBlocking(handle, true);
    Platform::Net::SetNoDelay(handle, nullptr);
    m_listening = false;
    return connection;
}

bool TcpServerSocket::WaitForConnection(uint32_t seconds, TcpConnection* other) {
    if (!m_record)
        return false;
    int32_t handles[2] = {m_record->handle, other ? other->GetHandle() : -1};
    bool ready[2] = {};
    const int count = handles[1] >= 0 ? 2 : 1;
    const int result =
        Platform::Net::WaitReadable(handles, ready, count, int64_t(seconds) * 1000000, nullptr);
    return result > 0 && m_record && m_record->handle >= 0;
}
