#pragma once
// The completion bookkeeping of one transport: at most eight operation contexts (two per
// queuing socket) over one completion port. Completions are applied to their contexts
// under the notifier's lock, so a context's fields are read and written under it.

#include "ostrel/core/mutexprimitive.h"
#include "ostrel/transport/socket.h"

#include <cstdint>

namespace Platform::Iocp {
struct Port;
}

namespace Ostrel {

class IOCompletionNotifier {
public:
    static constexpr uint32_t kSlotCount = 8;

    IOCompletionNotifier();
    ~IOCompletionNotifier();
    IOCompletionNotifier(const IOCompletionNotifier&) = delete;
    IOCompletionNotifier& operator=(const IOCompletionNotifier&) = delete;

    // A cleared context in the first free slot; none when all eight are taken.
    IOCompletionContext* Allocate();
    // False when the context is not one of the notifier's.
    bool Free(IOCompletionContext* context);
    // True when the context is not pending or completes within the time-out.
    bool WaitForContext(IOCompletionContext* context, uint32_t timeoutMilliseconds);
    // True when some context is ready for completion, at once or within the time-out.
    bool WaitAny(uint32_t timeoutMilliseconds);

    uint32_t GetState(const IOCompletionContext* context);
    uint32_t GetAllocatedCount();
    MutexPrimitive& GetLock() { return m_lock; }
    ::Platform::Iocp::Port* GetPort() const { return m_port; }

private:
    bool AnyReadyLocked() const;
    bool IsOwnedLocked(const IOCompletionContext* context) const;
    // Dequeues one completion (waiting at most the time-out) and applies it; false when none came.
    bool TakeCompletion(uint32_t timeoutMilliseconds);

    MutexPrimitive m_lock;
    IOCompletionContext* m_slots[kSlotCount] = {};
    ::Platform::Iocp::Port* m_port = nullptr;
};

} // namespace Ostrel
