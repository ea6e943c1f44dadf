#include "platform/pipe/pipe.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Platform {

namespace {

bool MakeAddress(const char* path, sockaddr_un* address)
{
    memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (!path || strlen(path) >= sizeof address->sun_path)
        return false;
    strcpy(address->sun_path, path);
    return true;
}

int ConnectSocket(int type, const char* path, uint32_t timeoutMs, int* error)
{
    sockaddr_un address;
    if (!MakeAddress(path, &address)) {
        *error = ENAMETOOLONG;
        return -1;
    }
    int fd = socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    if (timeoutMs > 0) {
        timeval timeout = {static_cast<time_t>(timeoutMs / 1000), static_cast<suseconds_t>((timeoutMs % 1000) * 1000)};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    }
    int r;
    do {
        r = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        *error = errno == EINPROGRESS ? EAGAIN : errno;
        close(fd);
        return -1;
    }
    if (timeoutMs > 0) {
        timeval none = {0, 0};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
    }
    return fd;
}

} // namespace

int PipeConnect(const char* path, int* error)
{
    return ConnectSocket(SOCK_STREAM, path, 0, error);
}

bool PipeCreatePair(int ends[2])
{
    return socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0;
}

PipeWaitResult PipeWaitReadable(int pipe, uint32_t milliseconds)
{
    pollfd p = {pipe, POLLIN | POLLRDHUP, 0};
    int r = poll(&p, 1, static_cast<int>(milliseconds));
    if (r < 0)
        return errno == EINTR ? PipeWaitResult::TimedOut : PipeWaitResult::Failed;
    if (r == 0)
        return PipeWaitResult::TimedOut;
    if (p.revents & POLLNVAL)
        return PipeWaitResult::Failed;
    if (p.revents & POLLIN)
        return PipeWaitResult::Readable;
    return PipeWaitResult::Closed;
}

long PipeReceiveNow(int pipe, void* buffer, size_t size, bool* wouldBlock)
{
    *wouldBlock = false;
    for (;;) {
        ssize_t n = recv(pipe, buffer, size, MSG_DONTWAIT);
        if (n >= 0)
            return static_cast<long>(n);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            *wouldBlock = true;
        return -1;
    }
}

bool PipeSendAll(int pipe, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = send(pipe, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool PipeIsBroken(int pipe)
{
    pollfd p = {pipe, POLLIN | POLLRDHUP, 0};
    if (poll(&p, 1, 0) < 0)
        return errno != EINTR;
    if (p.revents & (POLLERR | POLLNVAL))
        return true;
    if (p.revents & (POLLHUP | POLLRDHUP)) {
        int pending = 0;
        // Bytes the peer sent before it ended are still to be read.
        return ioctl(pipe, FIONREAD, &pending) != 0 || pending == 0;
    }
    return false;
}

void PipeShutdown(int pipe)
{
    shutdown(pipe, SHUT_RDWR);
}

void PipeClose(int pipe)
{
    if (pipe >= 0)
        close(pipe);
}

int PacketListen(const char* path, int* error)
{
    sockaddr_un address;
    if (!MakeAddress(path, &address)) {
        *error = ENAMETOOLONG;
        return -1;
    }
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    struct stat existing;
    if (lstat(path, &existing) == 0 && S_ISSOCK(existing.st_mode))
        unlink(path);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 || listen(fd, 64) < 0) {
        *error = errno;
        close(fd);
        return -1;
    }
    return fd;
}

int PacketAccept(int listener, int* error)
{
    for (;;) {
        int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
            return fd;
        if (errno == EINTR)
            continue;
        *error = errno;
        return -1;
    }
}

int PacketConnect(const char* path, uint32_t timeoutMs, int* error)
{
    return ConnectSocket(SOCK_SEQPACKET, path, timeoutMs, error);
}

long PacketSend(int pipe, const void* data, size_t size, int* error)
{
    for (;;) {
        ssize_t n = send(pipe, data, size, MSG_NOSIGNAL);
        if (n >= 0)
            return static_cast<long>(n);
        if (errno == EINTR)
            continue;
        *error = errno;
        return -1;
    }
}

long PacketReceive(int pipe, void* buffer, size_t size, int* error)
{
    for (;;) {
        ssize_t n = recv(pipe, buffer, size, 0);
        if (n >= 0)
            return static_cast<long>(n);
        if (errno == EINTR)
            continue;
        *error = errno;
        return -1;
    }
}

bool PacketPeerProcess(int pipe, uint32_t* pid)
{
    ucred credentials = {};
    socklen_t length = sizeof credentials;
    if (getsockopt(pipe, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    *pid = static_cast<uint32_t>(credentials.pid);
    return true;
}

void PacketRemoveName(const char* path)
{
    unlink(path);
}

} // namespace Platform
