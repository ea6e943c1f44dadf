#pragma once
// The tool link's socket layer: the connection system started and ended with the
// system, a listening socket, a connection carrying TCP or UDP, the socket record
// they share and the mapping of socket errors to result codes. Socket failures
// never stop the program; they come back as results. Each socket object is used
// by one thread at a time.

#include <cstdint>

// The result of every socket operation.
enum SocketResult : int32_t {
    SocketResult_Done = 0,
    SocketResult_TimedOutOrWouldBlock = 1,  // receive side
    SocketResult_Closed = 2,
    SocketResult_NoSocket = 3,
    SocketResult_Error = 5,
    SocketResult_WouldBlock = 6,  // send side
    SocketResult_MessageTooLong = 7,
    SocketResult_NoBufferSpace = 8,
};

// An IPv4 socket address in the system's layout: port and address in network order.
struct SocketAddress {
    uint16_t family;
    uint16_t port;
    uint32_t address;
    uint8_t zero[8];
};
static_assert(sizeof(SocketAddress) == 16);

struct SocketRecord {
    int32_t handle = -1;
    SocketAddress localAddress{};
    SocketAddress peerAddress{};
    uint8_t isDatagram = 0;
    uint8_t ownsRecord = 1;
    // Datagram sockets: the port every received sender address is forced to; -1 keeps it.
    int32_t replyPort = -1;
};

namespace Engine::Init {
// Starts the connection system once per process.
void TcpIpConnectionSystem();
} // namespace Engine::Init

namespace TcpIpConnectionSystem {
void Shutdown();
bool IsStarted();
// The address (host order) listening and bound sockets use; any address (0) unless
// set. Tests and hosts that must not be reachable set loopback.
void SetBindAddress(uint32_t hostOrderAddress);
uint32_t GetBindAddress();
} // namespace TcpIpConnectionSystem

// Maps the calling thread's last socket error: would-block 6, message too long 7,
// aborted, reset, timed out or broken pipe 2, no buffer space 8, anything else 5.
SocketResult ReportSocketError(const char* operation);

// Binds a new non-blocking socket to the first free port of base … base + count - 1
// into a new record stored in *out; the port, or 0 (and *out null) when none is free.
int32_t BindFirstFreePort(SocketRecord** out, int32_t basePort, uint32_t count, bool datagram);

// Socket utilities.
bool SetSocketNonBlocking(int32_t handle, bool nonBlocking);
bool EnableBroadcastAndReuse(int32_t handle);
// Closes the record's socket and frees the record.
void CloseSocketRecord(SocketRecord* record);
