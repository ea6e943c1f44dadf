#include "platform/iocp/iocp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace Platform::Iocp {

namespace {

struct Operation {
    bool active = false;
    void* record = nullptr;
    Buffer buffers[kMaxBuffers] = {};
    int count = 0;
    size_t done = 0;
    size_t total = 0;
    // Datagram operations: the peer to send to, or where a receive writes its sender.
    bool datagram = false;
    uint32_t address = 0;
    uint16_t peerPort = 0;
    uint32_t* outAddress = nullptr;
    uint16_t* outPort = nullptr;
};

struct SocketState {
    uintptr_t key = 0;
    Operation connect;
    Operation send;
    Operation receive;
    uint32_t mask = 0;  // the events the socket is registered for; 0 when not in epoll
};

struct Completion {
    bool ok;
    uint32_t bytes;
    uintptr_t key;
    void* record;
    int error;
};

} // namespace

struct Port {
    int epoll = -1;
    int wake = -1;
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Completion> queue;
    std::unordered_map<int, SocketState> sockets;
    bool closed = false;
    bool deferSends = false;
    std::thread reactor;
};

namespace {

// All helpers below run with port->mutex held.

void Queue(Port* port, bool ok, uint32_t bytes, uintptr_t key, void* record, int error)
{
    port->queue.push_back(Completion{ok, bytes, key, record, error});
    port->ready.notify_one();
}

void Finish(Port* port, SocketState& state, Operation& operation, bool ok, uint32_t bytes, int error)
{
    operation.active = false;
    Queue(port, ok, bytes, state.key, operation.record, error);
}

void UpdateMask(Port* port, int socket, SocketState& state)
{
    uint32_t wanted = 0;
    if (state.connect.active || state.send.active)
        wanted |= EPOLLOUT;
    if (state.receive.active)
        wanted |= EPOLLIN | EPOLLRDHUP;
    if (wanted == state.mask)
        return;
    // A socket without pending work leaves epoll, so a hung-up peer cannot spin the reactor.
    epoll_event event{};
    event.events = wanted;
    event.data.fd = socket;
    if (wanted == 0)
        epoll_ctl(port->epoll, EPOLL_CTL_DEL, socket, nullptr);
    else
        epoll_ctl(port->epoll, state.mask == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, socket, &event);
    state.mask = wanted;
}

// Writes what it can; finishes the send when all is out or on an error.
bool TrySendDatagram(Port* port, SocketState& state, int socket)
{
    Operation& send = state.send;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(send.peerPort);
    peer.sin_addr.s_addr = send.address;
    for (;;) {
        ssize_t written = sendto(socket, send.buffers[0].data, send.buffers[0].length, MSG_NOSIGNAL | MSG_DONTWAIT,
                                 reinterpret_cast<const sockaddr*>(&peer), sizeof(peer));
        if (written >= 0) {
            Finish(port, state, send, true, uint32_t(written), 0);
            return true;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return false;
        Finish(port, state, send, false, 0, errno);
        return true;
    }
}

void TryReceiveDatagram(Port* port, SocketState& state, int socket)
{
    Operation& receive = state.receive;
    for (;;) {
        sockaddr_in peer{};
        socklen_t length = sizeof(peer);
        ssize_t got = recvfrom(socket, receive.buffers[0].data, receive.buffers[0].length, MSG_DONTWAIT | MSG_TRUNC,
                               reinterpret_cast<sockaddr*>(&peer), &length);
        if (got >= 0) {
            if (size_t(got) > receive.buffers[0].length) {
                Finish(port, state, receive, false, 0, EMSGSIZE);
                return;
            }
            *receive.outAddress = peer.sin_addr.s_addr;
            *receive.outPort = ntohs(peer.sin_port);
            Finish(port, state, receive, true, uint32_t(got), 0);
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            Finish(port, state, receive, false, 0, errno);
        return;
    }
}

void TrySend(Port* port, int socket, SocketState& state)
{
    Operation& send = state.send;
    if (send.datagram) {
        TrySendDatagram(port, state, socket);
        return;
    }
    while (send.done < send.total) {
        iovec vectors[kMaxBuffers];
        int used = 0;
        size_t skip = send.done;
        for (int i = 0; i < send.count; ++i) {
            size_t length = send.buffers[i].length;
            if (skip >= length) {
                skip -= length;
                continue;
            }
            vectors[used].iov_base = send.buffers[i].data + skip;
            vectors[used].iov_len = length - skip;
            skip = 0;
            ++used;
        }
        msghdr message{};
        message.msg_iov = vectors;
        message.msg_iovlen = size_t(used);
        ssize_t written = sendmsg(socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            Finish(port, state, send, false, 0, errno);
            return;
        }
        send.done += size_t(written);
    }
    Finish(port, state, send, true, uint32_t(send.total), 0);
}

void TryReceive(Port* port, int socket, SocketState& state)
{
    Operation& receive = state.receive;
    if (receive.datagram) {
        TryReceiveDatagram(port, state, socket);
        return;
    }
    iovec vectors[kMaxBuffers];
    for (int i = 0; i < receive.count; ++i) {
        vectors[i].iov_base = receive.buffers[i].data;
        vectors[i].iov_len = receive.buffers[i].length;
    }
    for (;;) {
        msghdr message{};
        message.msg_iov = vectors;
        message.msg_iovlen = size_t(receive.count);
        ssize_t got = recvmsg(socket, &message, MSG_DONTWAIT);
        if (got >= 0) {
            Finish(port, state, receive, true, uint32_t(got), 0);
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            Finish(port, state, receive, false, 0, errno);
        return;
    }
}

void CheckConnect(Port* port, int socket, SocketState& state)
{
    int status = 0;
    socklen_t length = sizeof(status);
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &status, &length) != 0)
        status = errno;
    Finish(port, state, state.connect, status == 0, 0, status);
}

// One reactor step over ready events, under the port's lock. False when the port closes.
bool ProcessEvents(Port* port, const epoll_event* events, int count)
{
    for (int i = 0; i < count; ++i) {
        int socket = events[i].data.fd;
        if (socket == port->wake) {
            if (port->closed)
                return false;
            continue;
        }
        auto found = port->sockets.find(socket);
        if (found == port->sockets.end())
            continue;  // closed meanwhile
        SocketState& state = found->second;
        uint32_t happened = events[i].events;
        bool writable = happened & (EPOLLOUT | EPOLLERR | EPOLLHUP);
        bool readable = happened & (EPOLLIN | EPOLLERR | EPOLLHUP | EPOLLRDHUP);
        if (state.connect.active && writable)
            CheckConnect(port, socket, state);
        else if (state.send.active && writable)
            TrySend(port, socket, state);
        if (state.receive.active && readable)
            TryReceive(port, socket, state);
        UpdateMask(port, socket, state);
    }
    return true;
}

void RunReactor(Port* port)
{
    epoll_event events[64];
    for (;;) {
        int count = epoll_wait(port->epoll, events, 64, -1);
        if (count < 0 && errno != EINTR)
            return;
        std::lock_guard<std::mutex> lock(port->mutex);
        if (!ProcessEvents(port, events, count))
            return;
    }
}

SocketState* FindSocket(Port* port, int socket, int* error)
{
    if (port->closed) {
        *error = kErrorPortClosed;
        return nullptr;
    }
    auto found = port->sockets.find(socket);
    if (found == port->sockets.end()) {
        *error = EBADF;
        return nullptr;
    }
    return &found->second;
}

bool PrepareBuffers(Operation& operation, const Buffer* buffers, int count, void* record, int* error)
{
    if (operation.active || count < 1 || count > kMaxBuffers) {
        *error = EINVAL;
        return false;
    }
    operation.active = true;
    operation.datagram = false;
    operation.record = record;
    operation.count = count;
    operation.done = 0;
    operation.total = 0;
    for (int i = 0; i < count; ++i) {
        operation.buffers[i] = buffers[i];
        operation.total += buffers[i].length;
    }
    return true;
}

} // namespace

Port* CreatePort(int* error)
{
    Port* port = new Port();
    port->epoll = epoll_create1(EPOLL_CLOEXEC);
    port->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (port->epoll < 0 || port->wake < 0) {
        if (error)
            *error = errno;
        if (port->epoll >= 0)
            close(port->epoll);
        if (port->wake >= 0)
            close(port->wake);
        delete port;
        return nullptr;
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = port->wake;
    epoll_ctl(port->epoll, EPOLL_CTL_ADD, port->wake, &event);
    port->reactor = std::thread(RunReactor, port);
    return port;
}

void ClosePort(Port* port)
{
    {
        std::lock_guard<std::mutex> lock(port->mutex);
        if (port->closed)
            return;
        port->closed = true;
        port->ready.notify_all();
    }
    uint64_t one = 1;
    ssize_t ignored = write(port->wake, &one, sizeof(one));
    (void)ignored;
    if (port->reactor.joinable())
        port->reactor.join();
}

void DestroyPort(Port* port)
{
    if (!port)
        return;
    ClosePort(port);
    for (auto& entry : port->sockets)
        close(entry.first);
    close(port->epoll);
    close(port->wake);
    delete port;
}

bool Associate(Port* port, int socket, uintptr_t key, int* error)
{
    std::lock_guard<std::mutex> lock(port->mutex);
    if (port->closed || socket < 0 || port->sockets.count(socket)) {
        *error = port->closed ? kErrorPortClosed : EINVAL;
        return false;
    }
    // The reactor never blocks on a socket, whoever made it.
    int flags = fcntl(socket, F_GETFL, 0);
    if (flags < 0 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0) {
        *error = errno;
        return false;
    }
    port->sockets[socket].key = key;
    return true;
}

bool Connect(Port* port, int socket, uint32_t address, uint16_t port_, void* record, int* error)
{
    std::lock_guard<std::mutex> lock(port->mutex);
    SocketState* state = FindSocket(port, socket, error);
    if (!state)
        return false;
    if (state->connect.active) {
        *error = EALREADY;
        return false;
    }
    state->connect.active = true;
    state->connect.record = record;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port_);
    peer.sin_addr.s_addr = address;
    int result;
    do {
        result = connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer));
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        Finish(port, *state, state->connect, true, 0, 0);
    else if (errno == EINPROGRESS)
        UpdateMask(port, socket, *state);
    else
        Finish(port, *state, state->connect, false, 0, errno);  // refused at once: still a completion
    return true;
}

bool Send(Port* port, int socket, const Buffer* buffers, int count, void* record, int* error)
{
    std::lock_guard<std::mutex> lock(port->mutex);
    SocketState* state = FindSocket(port, socket, error);
    if (!state || !PrepareBuffers(state->send, buffers, count, record, error))
        return false;
    if (!state->connect.active)
        TrySend(port, socket, *state);
    UpdateMask(port, socket, *state);
    return true;
}

bool Receive(Port* port, int socket, const Buffer* buffers, int count, void* record, int* error)
{
    std::lock_guard<std::mutex> lock(port->mutex);
    SocketState* state = FindSocket(port, socket, error);
    if (!state || !PrepareBuffers(state->receive, buffers, count, record, error))
        return false;
    if (!state->connect.active)
        TryReceive(port, socket, *state);
    UpdateMask(port, socket, *state);
    return true;
}

bool PostCompletion(Port* port, uint32_t bytes, uintptr_t key, void* record)
{
    std::lock_guard<std::mutex> lock(port->mutex);
    if (port->closed)
        return false;
    Queue(port, true, bytes, key, record, 0);
    return true;
}

void CloseSocket(Port* port, int socket)
{
    std::lock_guard<std::mutex> lock(port->mutex);
    auto found = port->sockets.find(socket);
    if (found == port->sockets.end()) {
        close(socket);
        return;
    }
    SocketState& state = found->second;
    for (Operation* operation : {&state.connect, &state.send, &state.receive})
        if (operation->active)
            Finish(port, state, *operation, false, 0, kErrorOperationAborted);
    if (state.mask != 0)
        epoll_ctl(port->epoll, EPOLL_CTL_DEL, socket, nullptr);
    port->sockets.erase(found);
    close(socket);
}

bool GetQueuedCompletionStatus(Port* port, uint32_t* bytes, uintptr_t* key, void** record, uint32_t timeoutMilliseconds,
                               int* error)
{
    std::unique_lock<std::mutex> lock(port->mutex);
    auto stop = [port] { return port->closed || !port->queue.empty(); };
    bool woke = true;
    if (timeoutMilliseconds == 0xFFFFFFFFu)
        port->ready.wait(lock, stop);
    else if (timeoutMilliseconds == 0) {
        // A poll: an expired timed wait would still sleep for the timer slack, and waiting
        // for the reactor thread's turn would add two thread switches to every datagram.
        if (!stop()) {
            // The same step the reactor makes, on the caller's thread (the operations are
            // tried under the lock, so whichever thread comes first completes them).
            epoll_event events[64];
            const int count = epoll_wait(port->epoll, events, 64, 0);
            if (count > 0)
                ProcessEvents(port, events, count);
        }
        woke = stop();
    }
    else
        woke = port->ready.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds), stop);
    *record = nullptr;
    *bytes = 0;
    *key = 0;
    if (port->closed) {
        *error = kErrorPortClosed;
        return false;
    }
    if (!woke) {
        *error = kWaitTimeout;
        return false;
    }
    Completion completion = port->queue.front();
    port->queue.pop_front();
    *bytes = completion.bytes;
    *key = completion.key;
    *record = completion.record;
    *error = completion.error;
    return completion.ok;
}

bool SendTo(Port* port, int socket, const uint8_t* data, uint32_t length, uint32_t address, uint16_t peerPort,
            void* record, int* error)
{
    std::lock_guard<std::mutex> lock(port->mutex);
    SocketState* state = FindSocket(port, socket, error);
    Buffer buffer{length, const_cast<uint8_t*>(data)};
    if (!state || !PrepareBuffers(state->send, &buffer, 1, record, error))
        return false;
    state->send.datagram = true;
    state->send.address = address;
    state->send.peerPort = peerPort;
    if (!port->deferSends)
        TrySend(port, socket, *state);
    UpdateMask(port, socket, *state);
    return true;
}

bool ReceiveFrom(Port* port, int socket, uint8_t* data, uint32_t size, uint32_t* address, uint16_t* peerPort,
                 void* record, int* error)
{
    std::lock_guard<std::mutex> lock(port->mutex);
    SocketState* state = FindSocket(port, socket, error);
    Buffer buffer{size, data};
    if (!state || !PrepareBuffers(state->receive, &buffer, 1, record, error))
        return false;
    state->receive.datagram = true;
    state->receive.outAddress = address;
    state->receive.outPort = peerPort;
    TryReceive(port, socket, *state);
    UpdateMask(port, socket, *state);
    return true;
}

void SetDeferSendsForTest(Port* port, bool on)
{
    std::lock_guard<std::mutex> lock(port->mutex);
    port->deferSends = on;
}

} // namespace Platform::Iocp
