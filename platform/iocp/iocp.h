#pragma once
// A completion port over epoll: sockets are associated with a key, operations are
// started with a caller-owned record (any address that identifies the operation) and
// finish as one completion each, dequeued by any thread that waits on the port.
// Every completion goes through the queue, never inline, immediate results included.
// A send of several buffers completes once with the full count (partial writes are
// finished on the reactor thread). Closing a socket completes its pending operations
// with kErrorOperationAborted.

#include <cstddef>
#include <cstdint>

namespace Platform::Iocp {

constexpr int kErrorOperationAborted = 995;
constexpr int kWaitTimeout = 258;
constexpr int kErrorPortClosed = 6;
constexpr int kMaxBuffers = 4;

struct Port;

struct Buffer {
    uint32_t length;
    uint8_t* data;
};

Port* CreatePort(int* error);
// Wakes every waiter (their waits fail with kErrorPortClosed) and refuses new work.
void ClosePort(Port* port);
// Frees the port once no thread uses it any more.
void DestroyPort(Port* port);

bool Associate(Port* port, int socket, uintptr_t key, int* error);
// Connects an associated non-blocking socket; the completion reports the outcome.
bool Connect(Port* port, int socket, uint32_t address, uint16_t port_, void* record, int* error);
// At most one send and one receive per socket at a time; buffers stay valid until done.
bool Send(Port* port, int socket, const Buffer* buffers, int count, void* record, int* error);
// Completes with the byte count read (0: the peer closed).
bool Receive(Port* port, int socket, const Buffer* buffers, int count, void* record, int* error);
// Queues a completion as if an operation finished.
bool PostCompletion(Port* port, uint32_t bytes, uintptr_t key, void* record);
// Drops the socket from the port, completes its pending operations as aborted, closes it.
void CloseSocket(Port* port, int socket);

// True for a successful operation. False with *record set for a failed one (*error its
// error), or with *record null: kWaitTimeout after the time-out, kErrorPortClosed.
// A time-out of 0 is a poll that never sleeps; it first makes one reactor step itself.
bool GetQueuedCompletionStatus(Port* port, uint32_t* bytes, uintptr_t* key, void** record, uint32_t timeoutMilliseconds,
                               int* error);

// Datagram forms (one buffer, one datagram each). The peer of a receive is written to
// *address (network order) and *peerPort before its completion is queued; a datagram
// longer than size completes as failed with EMSGSIZE (it is consumed, never handed on cut).
bool SendTo(Port* port, int socket, const uint8_t* data, uint32_t length, uint32_t address, uint16_t peerPort,
            void* record, int* error);
bool ReceiveFrom(Port* port, int socket, uint8_t* data, uint32_t size, uint32_t* address, uint16_t* peerPort,
                 void* record, int* error);
// For tests: sends wait for the reactor's writable event instead of being tried at once.
void SetDeferSendsForTest(Port* port, bool on);

} // namespace Platform::Iocp
