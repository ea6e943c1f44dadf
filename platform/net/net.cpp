#include "platform/net/net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <vector>

namespace Platform::Net {

bool ParseDottedIPv4(const char* text, uint32_t* address)
{
    if (!text || !*text)
        return false;
    in_addr parsed{};
    if (inet_aton(text, &parsed) == 0)
        return false;
    *address = parsed.s_addr;
    return true;
}

bool LookupIPv4(const char* name, uint32_t* address)
{
    if (!name || !*name)
        return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &result) != 0 || !result)
        return false;
    bool found = false;
    for (addrinfo* entry = result; entry; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in)) {
            *address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
            found = true;
            break;
        }
    }
    freeaddrinfo(result);
    return found;
}

void FormatIPv4(uint32_t address, char* out, int size)
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&address);
    snprintf(out, size_t(size), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
}

SocketHandle CreateTcpSocket(bool nonBlocking, int* error)
{
    int type = SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0);
    int fd = socket(AF_INET, type, 0);
    if (fd < 0) {
        if (error)
            *error = errno;
        return kInvalidSocket;
    }
    return fd;
}

void CloseSocket(SocketHandle socket)
{
    if (socket != kInvalidSocket)
        close(socket);
}

void ShutdownBoth(SocketHandle socket)
{
    if (socket != kInvalidSocket)
        shutdown(socket, SHUT_RDWR);
}

ConnectResult ConnectWithTimeout(SocketHandle socket, uint32_t address, uint16_t port, uint32_t timeoutMilliseconds,
                                 int* error)
{
    int flags = fcntl(socket, F_GETFL, 0);
    if (flags < 0 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0) {
        if (error)
            *error = errno;
        return ConnectResult::Failed;
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = address;
    if (connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer)) == 0)
        return ConnectResult::Connected;
    if (errno != EINPROGRESS) {
        if (error)
            *error = errno;
        return ConnectResult::Failed;
    }
    pollfd waiter{socket, POLLOUT, 0};
    int ready;
    do {
        ready = poll(&waiter, 1, int(timeoutMilliseconds));
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) {
        if (error)
            *error = ETIMEDOUT;
        return ConnectResult::TimedOut;
    }
    int status = 0;
    socklen_t length = sizeof(status);
    if (ready < 0 || getsockopt(socket, SOL_SOCKET, SO_ERROR, &status, &length) != 0 || status != 0) {
        if (error)
            *error = ready < 0 ? errno : status;
        return ConnectResult::Failed;
    }
    return ConnectResult::Connected;
}

namespace {

bool Done(int result, int* error)
{
    if (result == 0)
        return true;
    if (error)
        *error = errno;
    return false;
}

} // namespace

bool SetNoDelay(SocketHandle socket, int* error)
{
    int one = 1;
    return Done(setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one)), error);
}

bool BindAny(SocketHandle socket, int* error)
{
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    return Done(bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof(local)), error);
}

bool GetLocalAddress(SocketHandle socket, uint32_t* address, uint16_t* port, int* error)
{
    sockaddr_in local{};
    socklen_t length = sizeof(local);
    if (!Done(getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length), error))
        return false;
    *address = local.sin_addr.s_addr;
    *port = ntohs(local.sin_port);
    return true;
}

bool SetKeepAlive(SocketHandle socket, int idleSeconds, int intervalSeconds, int* error)
{
    int one = 1;
    return Done(setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof(one)), error) &&
           Done(setsockopt(socket, IPPROTO_TCP, TCP_KEEPIDLE, &idleSeconds, sizeof(idleSeconds)), error) &&
           Done(setsockopt(socket, IPPROTO_TCP, TCP_KEEPINTVL, &intervalSeconds, sizeof(intervalSeconds)), error);
}

bool Shutdown(SocketHandle socket, int* error)
{
    return Done(shutdown(socket, SHUT_RDWR), error);
}


SocketHandle CreateUdpSocket(bool nonBlocking, int* error)
{
    int type = SOCK_DGRAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0);
    int fd = socket(AF_INET, type, IPPROTO_UDP);
    if (fd < 0) {
        if (error)
            *error = errno;
        return kInvalidSocket;
    }
    return fd;
}

bool SetNonBlocking(SocketHandle socket, bool nonBlocking, int* error)
{
    int flags = fcntl(socket, F_GETFL, 0);
    if (flags < 0)
        return Done(-1, error);
    flags = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return Done(fcntl(socket, F_SETFL, flags) < 0 ? -1 : 0, error);
}

bool SetBroadcastAndReuse(SocketHandle socket, int* error)
{
    int one = 1;
    return Done(setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &one, sizeof(one)), error) &&
           Done(setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)), error);
}

bool Bind(SocketHandle socket, uint32_t address, uint16_t port, int* error)
{
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = address;
    return Done(bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof(local)), error);
}

bool Listen(SocketHandle socket, int backlog, int* error)
{
    return Done(listen(socket, backlog), error);
}

SocketHandle Accept(SocketHandle socket, int* error)
{
    int fd = accept4(socket, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = errno;
        return kInvalidSocket;
    }
    return fd;
}

bool Connect(SocketHandle socket, uint32_t address, uint16_t port, int* error)
{
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = address;
    int result;
    do {
        result = connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer));
    } while (result < 0 && errno == EINTR);
    return Done(result, error);
}

namespace {

int64_t Counted(ssize_t result, int* error)
{
    if (result < 0 && error)
        *error = errno;
    return result < 0 ? -1 : int64_t(result);
}

} // namespace

int64_t Send(SocketHandle socket, const void* data, size_t length, int* error)
{
    return Counted(send(socket, data, length, MSG_NOSIGNAL), error);
}

int64_t SendTo(SocketHandle socket, const void* data, size_t length, uint32_t address, uint16_t port, int* error)
{
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = address;
    return Counted(sendto(socket, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer)),
                   error);
}

int64_t Receive(SocketHandle socket, void* buffer, size_t size, int* error)
{
    return Counted(recv(socket, buffer, size, 0), error);
}

int64_t ReceiveFrom(SocketHandle socket, void* buffer, size_t size, uint32_t* address, uint16_t* port, int* error)
{
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    ssize_t n = recvfrom(socket, buffer, size, 0, reinterpret_cast<sockaddr*>(&peer), &length);
    if (n >= 0) {
        *address = peer.sin_addr.s_addr;
        *port = ntohs(peer.sin_port);
    }
    return Counted(n, error);
}

bool GetPeerAddress(SocketHandle socket, uint32_t* address, uint16_t* port, int* error)
{
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    if (!Done(getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length), error))
        return false;
    *address = peer.sin_addr.s_addr;
    *port = ntohs(peer.sin_port);
    return true;
}

int WaitReadable(const SocketHandle* sockets, bool* ready, int count, int64_t timeoutMicroseconds, int* error)
{
    constexpr int kMaxSockets = 64;
    if (count < 0 || count > kMaxSockets) {
        if (error)
            *error = EINVAL;
        return -1;
    }
    pollfd waiters[kMaxSockets];
    for (int i = 0; i < count; ++i)
        waiters[i] = pollfd{sockets[i], POLLIN | POLLPRI, 0};
    // Rounded up, so a short wait is still a wait.
    const int timeout = timeoutMicroseconds < 0 ? -1 : int((timeoutMicroseconds + 999) / 1000);
    int result;
    do {
        result = poll(waiters, nfds_t(count), timeout);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        if (error)
            *error = errno;
        return -1;
    }
    for (int i = 0; i < count; ++i)
        ready[i] = (waiters[i].revents & (POLLIN | POLLPRI | POLLERR | POLLHUP)) != 0;
    return result;
}

ErrorKind ClassifyError(int error)
{
    if (error == EAGAIN || error == EWOULDBLOCK)
        return ErrorKind::WouldBlock;
    switch (error) {
    case EMSGSIZE: return ErrorKind::MessageTooLong;
    case ECONNABORTED: return ErrorKind::ConnectionAborted;
    case ECONNRESET: return ErrorKind::ConnectionReset;
    case ETIMEDOUT: return ErrorKind::TimedOut;
    case EPIPE: return ErrorKind::BrokenPipe;
    case ENOBUFS: return ErrorKind::NoBufferSpace;
    default: return ErrorKind::Other;
    }
}

int GetLastError()
{
    return errno;
}

void GetErrorText(int error, char* out, size_t size)
{
    if (!out || size == 0)
        return;
    // The GNU form may return a static text instead of filling the buffer.
    const char* text = strerror_r(error, out, size);
    if (text != out)
        snprintf(out, size, "%s", text ? text : "no message found");
}

const int kErrorWouldBlock = EWOULDBLOCK;
const int kErrorMessageTooLong = EMSGSIZE;
const int kErrorInProgress = EINPROGRESS;

bool SetBroadcast(SocketHandle socket, bool on, int* error)
{
    int value = on ? 1 : 0;
    return Done(setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &value, sizeof(value)), error);
}

bool SetMulticastInterface(SocketHandle socket, uint32_t address, int* error)
{
    in_addr value{};
    value.s_addr = address;
    return Done(setsockopt(socket, IPPROTO_IP, IP_MULTICAST_IF, &value, sizeof(value)), error);
}

bool SetSendBufferSize(SocketHandle socket, int bytes, int* error)
{
    return Done(setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof(bytes)), error);
}

bool SetReceiveBufferSize(SocketHandle socket, int bytes, int* error)
{
    return Done(setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes)), error);
}

int64_t ReceiveDatagram(SocketHandle socket, void* buffer, size_t size, uint32_t* address, uint16_t* port, int* error)
{
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    ssize_t n;
    do {
        // MSG_TRUNC makes the answer the datagram's real length.
        n = recvfrom(socket, buffer, size, MSG_TRUNC, reinterpret_cast<sockaddr*>(&peer), &length);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return Counted(n, error);
    if (size_t(n) > size) {
        if (error)
            *error = EMSGSIZE;
        return -1;
    }
    *address = peer.sin_addr.s_addr;
    *port = ntohs(peer.sin_port);
    return n;
}

int WaitSockets(const SocketHandle* sockets, const bool* wantRead, const bool* wantWrite, bool* readable,
                bool* writable, int count, int64_t timeoutMicroseconds, int* error)
{
    constexpr int kMaxWaited = 128;
    if (count < 0 || count > kMaxWaited) {
        if (error)
            *error = EINVAL;
        return -1;
    }
    pollfd waiters[kMaxWaited];
    for (int i = 0; i < count; ++i)
        waiters[i] = pollfd{sockets[i], short((wantRead[i] ? POLLIN : 0) | (wantWrite[i] ? POLLOUT : 0)), 0};
    const int timeout = timeoutMicroseconds < 0 ? -1 : int((timeoutMicroseconds + 999) / 1000);
    int result;
    do {
        result = poll(waiters, nfds_t(count), timeout);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        if (error)
            *error = errno;
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        readable[i] = wantRead[i] && (waiters[i].revents & (POLLIN | POLLERR | POLLHUP)) != 0;
        writable[i] = wantWrite[i] && (waiters[i].revents & (POLLOUT | POLLERR)) != 0;
    }
    return result;
}

namespace {

std::mutex g_interfaceLock;
std::vector<InterfaceInfo>* g_interfaceListForTest = nullptr;

bool KeepInterface(const InterfaceInfo& entry)
{
    return entry.address != 0 && (entry.flags & kInterfaceLoopback) == 0;
}

} // namespace

void SetInterfaceListForTest(const InterfaceInfo* list, int count)
{
    std::lock_guard<std::mutex> hold(g_interfaceLock);
    delete g_interfaceListForTest;
    g_interfaceListForTest = list ? new std::vector<InterfaceInfo>(list, list + (count > 0 ? count : 0)) : nullptr;
}

int ListInterfaces(InterfaceInfo* out, int capacity, int* error)
{
    int count = 0;
    {
        std::lock_guard<std::mutex> hold(g_interfaceLock);
        if (g_interfaceListForTest) {
            for (const InterfaceInfo& entry : *g_interfaceListForTest)
                if (count < capacity && KeepInterface(entry))
                    out[count++] = entry;
            return count;
        }
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        if (error)
            *error = errno;
        return -1;
    }
    for (ifaddrs* item = list; item && count < capacity; item = item->ifa_next) {
        if (!item->ifa_addr || item->ifa_addr->sa_family != AF_INET)
            continue;
        InterfaceInfo entry{};
        entry.address = reinterpret_cast<const sockaddr_in*>(item->ifa_addr)->sin_addr.s_addr;
        if (item->ifa_netmask)
            entry.netmask = reinterpret_cast<const sockaddr_in*>(item->ifa_netmask)->sin_addr.s_addr;
        entry.flags = ((item->ifa_flags & IFF_POINTOPOINT) ? kInterfacePointToPoint : 0) |
                      ((item->ifa_flags & IFF_BROADCAST) ? kInterfaceBroadcast : 0) |
                      ((item->ifa_flags & IFF_LOOPBACK) ? kInterfaceLoopback : 0);
        snprintf(entry.name, sizeof(entry.name), "%s", item->ifa_name ? item->ifa_name : "");
        if (KeepInterface(entry))
            out[count++] = entry;
    }
    freeifaddrs(list);
    return count;
}

} // namespace Platform::Net
