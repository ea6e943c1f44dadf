#pragma once
// The native-read layer of the asynchronous file device: opens files for reading
// (direct, bypassing the system cache, where the file system allows it) and runs
// one read at a time in the background. When a read completes, the wake function
// runs on the reader's own thread. Tests put their own reader in its place to hold
// a read in progress and to order completions.

#include "platform/file/diskops.h"

#include <cstddef>
#include <cstdint>

namespace Platform::Aio {

using NativeError = Platform::DiskOps::NativeError;
using WakeFunction = void (*)(void* context);

struct OpenedFile {
    intptr_t handle;
    uint64_t size;
};

class Reader {
public:
    virtual ~Reader() = default;

    // Called for every completed read; set before the first read starts.
    void SetWake(WakeFunction wake, void* context) {
        m_wake = wake;
        m_wakeContext = context;
    }

    // False with the error when the file cannot be opened for reading.
    virtual bool Open(const char* path, OpenedFile* file, NativeError* error) = 0;
    virtual void Close(intptr_t handle) = 0;
    // Starts reading size bytes at position into buffer. Only one read runs at a
    // time: the caller starts the next after the last one's result was taken.
    virtual bool StartRead(intptr_t handle, void* buffer, size_t size, uint64_t position, NativeError* error) = 0;
    // True once the running read has completed (or when none runs).
    virtual bool IsDone() = 0;
    // The completed read's byte count, or -1 with its error.
    virtual int64_t Result(NativeError* error) = 0;
    // Asks the running read to end early; its completion is still reported.
    virtual void Cancel() = 0;

protected:
    void Wake() {
        if (m_wake != nullptr)
            m_wake(m_wakeContext);
    }

private:
    WakeFunction m_wake = nullptr;
    void* m_wakeContext = nullptr;
};

// The system's reader: a thread of its own over positioned reads. Files open with
// direct I/O, or buffered where the file system refuses it; a direct read the file
// system refuses (its block is larger than the request's alignment) is done again
// buffered.
Reader* CreateSystemReader();
void DestroySystemReader(Reader* reader);

} // namespace Platform::Aio
