#pragma once
// Local byte and packet connections (Unix-domain sockets) standing in for named
// pipes. Handles are file descriptors; -1 is the invalid handle. No call raises
// SIGPIPE: a closed peer is a failed call. Errors are errno values.

#include <cstddef>
#include <cstdint>

namespace Platform {

constexpr int kInvalidPipe = -1;

// A byte-stream connection to the listener at path; -1 with *error set on failure.
int PipeConnect(const char* path, int* error);
// Two connected byte-stream ends (for a connection inside one process).
bool PipeCreatePair(int ends[2]);

enum class PipeWaitResult { Readable, TimedOut, Closed, Failed };
// Waits up to milliseconds for bytes (or the peer's end).
PipeWaitResult PipeWaitReadable(int pipe, uint32_t milliseconds);
// Reads what is there without blocking: bytes read, 0 when the peer has ended,
// -1 on failure (*wouldBlock set when nothing was there yet).
long PipeReceiveNow(int pipe, void* buffer, size_t size, bool* wouldBlock);
// Writes every byte, blocking; false when the peer is gone or the write failed.
bool PipeSendAll(int pipe, const void* data, size_t size);
// True when the peer has ended and nothing is left to read, or the handle failed.
bool PipeIsBroken(int pipe);
// Ends both directions: a reader blocked on the handle wakes at once. The handle
// stays allocated until PipeClose, so its number cannot be reused under a reader.
void PipeShutdown(int pipe);
void PipeClose(int pipe);

// Sequenced packets: message boundaries are kept.
// A listening packet endpoint at path (an existing socket file is replaced).
int PacketListen(const char* path, int* error);
int PacketAccept(int listener, int* error);
// Connects, waiting up to timeoutMs while the listener's queue is full
// (*error EAGAIN when it stays full).
int PacketConnect(const char* path, uint32_t timeoutMs, int* error);
// Sends one packet; the byte count or -1 with *error.
long PacketSend(int pipe, const void* data, size_t size, int* error);
// Receives one packet (cut to size); the byte count, 0 when the peer ended, -1 with *error.
long PacketReceive(int pipe, void* buffer, size_t size, int* error);
// The process id of the peer as the kernel saw it at connect time.
bool PacketPeerProcess(int pipe, uint32_t* pid);
void PacketRemoveName(const char* path);

} // namespace Platform
