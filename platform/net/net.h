#pragma once
// IPv4 TCP sockets behind a small interface: name lookups, socket creation and a
// bounded connect. Sockets are close-on-exec and never raise SIGPIPE.

#include <cstddef>
#include <cstdint>

namespace Platform::Net {

using SocketHandle = int;
constexpr SocketHandle kInvalidSocket = -1;

// Addresses are IPv4 in network byte order; ports in host order.

// True when text is a dotted IPv4 address (no lookup is made).
bool ParseDottedIPv4(const char* text, uint32_t* address);
// The first IPv4 address the system's resolver gives for the name; false when none.
bool LookupIPv4(const char* name, uint32_t* address);
// "a.b.c.d" into out (at least 16 bytes).
void FormatIPv4(uint32_t address, char* out, int size);

// A new TCP socket; kInvalidSocket with *error set (errno value) when refused.
// Non-blocking sockets suit the completion core; blocking ones the simple callers.
SocketHandle CreateTcpSocket(bool nonBlocking, int* error);
void CloseSocket(SocketHandle socket);
void ShutdownBoth(SocketHandle socket);

enum class ConnectResult { Connected, Failed, TimedOut };
// Connects a socket within timeoutMilliseconds (the socket is left non-blocking).
ConnectResult ConnectWithTimeout(SocketHandle socket, uint32_t address, uint16_t port, uint32_t timeoutMilliseconds,
                                 int* error);

// Options of connected sockets; each returns false with *error set when refused.
bool SetNoDelay(SocketHandle socket, int* error);
bool BindAny(SocketHandle socket, int* error);
bool GetLocalAddress(SocketHandle socket, uint32_t* address, uint16_t* port, int* error);
// Keep-alive probes after idleSeconds of silence, then every intervalSeconds.
bool SetKeepAlive(SocketHandle socket, int idleSeconds, int intervalSeconds, int* error);
// Shuts both directions down; false with *error when the system refuses.
bool Shutdown(SocketHandle socket, int* error);


// Datagram sockets and the calls of a small stream and datagram layer. Every call
// that fails sets *error (when given) to the system's error value; every send
// carries the no-signal flag.

// A new UDP socket (close-on-exec), or kInvalidSocket with *error set.
SocketHandle CreateUdpSocket(bool nonBlocking, int* error);
bool SetNonBlocking(SocketHandle socket, bool nonBlocking, int* error);
bool SetBroadcastAndReuse(SocketHandle socket, int* error);
// Binds to address (network order; 0 = any) and port.
bool Bind(SocketHandle socket, uint32_t address, uint16_t port, int* error);
bool Listen(SocketHandle socket, int backlog, int* error);
// A connected socket (close-on-exec), or kInvalidSocket.
SocketHandle Accept(SocketHandle socket, int* error);
// A plain connect as the socket's mode has it.
bool Connect(SocketHandle socket, uint32_t address, uint16_t port, int* error);
// Bytes sent, or -1.
int64_t Send(SocketHandle socket, const void* data, size_t length, int* error);
int64_t SendTo(SocketHandle socket, const void* data, size_t length, uint32_t address, uint16_t port, int* error);
// Bytes received (0: a closed stream or an empty datagram), or -1.
int64_t Receive(SocketHandle socket, void* buffer, size_t size, int* error);
int64_t ReceiveFrom(SocketHandle socket, void* buffer, size_t size, uint32_t* address, uint16_t* port, int* error);
bool GetPeerAddress(SocketHandle socket, uint32_t* address, uint16_t* port, int* error);
// Waits until one of the sockets is readable or has an error (-1 microseconds: no
// limit); ready[i] tells which. The count of ready sockets, 0 when the time ran
// out, -1 on failure.
int WaitReadable(const SocketHandle* sockets, bool* ready, int count, int64_t timeoutMicroseconds, int* error);

// What a socket error value means to a caller.
enum class ErrorKind { WouldBlock, MessageTooLong, ConnectionAborted, ConnectionReset, TimedOut, BrokenPipe,
                       NoBufferSpace, Other };
ErrorKind ClassifyError(int error);
// The calling thread's last system error value.
int GetLastError();
// The system's text for an error value into out.
void GetErrorText(int error, char* out, size_t size);

// Datagram options and calls of the middleware's socket layer.
// Error values a caller compares against.
extern const int kErrorWouldBlock;
extern const int kErrorMessageTooLong;
extern const int kErrorInProgress;

bool SetBroadcast(SocketHandle socket, bool on, int* error);
// IP_MULTICAST_IF: the outgoing interface of multicast datagrams (network order).
bool SetMulticastInterface(SocketHandle socket, uint32_t address, int* error);
bool SetSendBufferSize(SocketHandle socket, int bytes, int* error);
bool SetReceiveBufferSize(SocketHandle socket, int bytes, int* error);
// One datagram; a datagram longer than size is consumed and fails with
// kErrorMessageTooLong (never handed on cut). Bytes received, or -1.
int64_t ReceiveDatagram(SocketHandle socket, void* buffer, size_t size, uint32_t* address, uint16_t* port, int* error);

// Waits until sockets are readable (wantRead[i]) or writable (wantWrite[i]); readable[i]
// and writable[i] tell which. The count of ready sockets, 0 after the time-out, -1 on failure.
int WaitSockets(const SocketHandle* sockets, const bool* wantRead, const bool* wantWrite, bool* readable,
                bool* writable, int count, int64_t timeoutMicroseconds, int* error);

// The host's IPv4 interfaces. Flags: bit 0 point-to-point, bit 1 broadcast, bit 2 loopback.
struct InterfaceInfo {
    uint32_t address;  // network order
    uint32_t netmask;  // network order
    uint32_t flags;
    char name[32];
};
constexpr uint32_t kInterfacePointToPoint = 1;
constexpr uint32_t kInterfaceBroadcast = 2;
constexpr uint32_t kInterfaceLoopback = 4;
// Fills at most capacity entries: AF_INET only, loopback and address 0 skipped. The count
// written, or -1 with *error set. A list installed for tests replaces the system's.
int ListInterfaces(InterfaceInfo* out, int capacity, int* error);
// For tests: the list ListInterfaces answers from (before its filtering); none restores the system's.
void SetInterfaceListForTest(const InterfaceInfo* list, int count);

} // namespace Platform::Net
