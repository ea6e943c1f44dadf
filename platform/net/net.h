#pragma once
// IPv4 TCP sockets behind a small interface: name lookups, socket creation and a
// bounded connect. Sockets are close-on-exec and never raise SIGPIPE.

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

} // namespace Platform::Net
