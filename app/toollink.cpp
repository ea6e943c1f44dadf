#include "app/toollink.h"

#include "kestle/memory/memallochelper.h"
#include "kestle/memory/profiler.h"
#include "platform/net/net.h"

#include <atomic>
#include <bit>

static_assert(std::endian::native == std::endian::little, "socket addresses are byte-swapped for a little-endian host");

namespace {

std::atomic<bool> g_connectionSystemStarted{false};
std::atomic<uint32_t> g_bindAddress{0};

// The trace of a socket error; traces of the program produce no output.
void TraceSocketError(const char* operation, int error, const char* text) {
    (void)operation;
    (void)error;
    (void)text;
}

} // namespace

namespace Engine::Init {

void TcpIpConnectionSystem() {
    System::Profiler::Scope scope("::Engine::Init::TcpIpConnectionSystem");
    // The system's sockets need no start-up: the flag is all there is.
    g_connectionSystemStarted.store(true, std::memory_order_release);
}

} // namespace Engine::Init

namespace TcpIpConnectionSystem {

void Shutdown() { g_connectionSystemStarted.store(false, std::memory_order_release); }
bool IsStarted() { return g_connectionSystemStarted.load(std::memory_order_acquire); }
void SetBindAddress(uint32_t hostOrderAddress) { g_bindAddress.store(hostOrderAddress); }
uint32_t GetBindAddress() { return g_bindAddress.load(); }

} // namespace TcpIpConnectionSystem

SocketResult ReportSocketError(const char* operation) {
    const int error = Platform::Net::GetLastError();
    const Platform::Net::ErrorKind kind = Platform::Net::ClassifyError(error);
    if (kind != Platform::Net::ErrorKind::WouldBlock && kind != Platform::Net::ErrorKind::ConnectionReset) {
        char text[256];
        Platform::Net::GetErrorText(error, text, sizeof text);
        TraceSocketError(operation, error, text);
    }
    switch (kind) {
    case Platform::Net::ErrorKind::WouldBlock: return SocketResult_WouldBlock;
    case Platform::Net::ErrorKind::MessageTooLong: return SocketResult_MessageTooLong;
    case Platform::Net::ErrorKind::ConnectionAborted:
    case Platform::Net::ErrorKind::ConnectionReset:
    case Platform::Net::ErrorKind::TimedOut:
    case Platform::Net::ErrorKind::BrokenPipe: return SocketResult_Closed;
    case Platform::Net::ErrorKind::NoBufferSpace: return SocketResult_NoBufferSpace;
    default: return SocketResult_Error;
    }
}

int32_t BindFirstFreePort(SocketRecord** out, int32_t basePort, uint32_t count, bool datagram) {
    SocketRecord* record = System::Memory::NewObject<SocketRecord>(nullptr);
    *out = record;
    if (!record)
        return 0;
    record->isDatagram = datagram ? 1 : 0;
    const uint32_t hostAddress = TcpIpConnectionSystem::GetBindAddress();
    const uint32_t networkAddress = __builtin_bswap32(hostAddress);
    for (uint32_t i = 0; i < count; ++i) {
        const int64_t port = int64_t(basePort) + i;
        if (port <= 0 || port > 65535)
            break;
        int error = 0;
        const int32_t handle = datagram ? Platform::Net::CreateUdpSocket(true, &error)
                                        : Platform::Net::CreateTcpSocket(true, &error);
        record->handle = handle;
        if (handle == Platform::Net::kInvalidSocket)
            continue;
        record->localAddress = SocketAddress{2, __builtin_bswap16(uint16_t(port)), networkAddress, {}};
        if (Platform::Net::Bind(handle, networkAddress, uint16_t(port), &error))
            return int32_t(port);
        Platform::Net::CloseSocket(handle);
        record->handle = -1;
    }
    System::Memory::DeleteObject(record);
    *out = nullptr;
    return 0;
}

bool SetSocketNonBlocking(int32_t handle, bool nonBlocking) {
    return Platform::Net::SetNonBlocking(handle, nonBlocking, nullptr);
}

bool EnableBroadcastAndReuse(int32_t handle) { return Platform::Net::SetBroadcastAndReuse(handle, nullptr); }

void CloseSocketRecord(SocketRecord* record) {
    if (!record)
        return;
    Platform::Net::CloseSocket(record->handle);
    record->handle = -1;
    System::Memory::DeleteObject(record);
}
