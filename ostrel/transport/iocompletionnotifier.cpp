#include "ostrel/transport/iocompletionnotifier.h"

#include "ostrel/core/log.h"
#include "ostrel/transport/systemclock.h"
#include "platform/iocp/iocp.h"

namespace Ostrel {

namespace {

// Steps of a bounded wait for one context, so completions meant for others are applied too.
constexpr uint32_t kContextWaitStep = 1;

} // namespace

IOCompletionNotifier::IOCompletionNotifier() {
    int error = 0;
    m_port = Platform::Iocp::CreatePort(&error);
    if (m_port == nullptr)
        Log::Print(Log::kError, "IOCompletionNotifier: completion port creation failed with error %d", error);
}

IOCompletionNotifier::~IOCompletionNotifier() {
    {
        ScopedCS hold(m_lock);
        for (IOCompletionContext*& slot : m_slots) {
            delete slot;
            slot = nullptr;
        }
    }
    if (m_port != nullptr) {
        Platform::Iocp::ClosePort(m_port);
        Platform::Iocp::DestroyPort(m_port);
    }
}

IOCompletionContext* IOCompletionNotifier::Allocate() {
    ScopedCS hold(m_lock);
    for (IOCompletionContext*& slot : m_slots) {
        if (slot == nullptr) {
            slot = new IOCompletionContext();
            return slot;
        }
    }
    return nullptr;
}

bool IOCompletionNotifier::Free(IOCompletionContext* context) {
    ScopedCS hold(m_lock);
    for (IOCompletionContext*& slot : m_slots) {
        if (slot != nullptr && slot == context) {
            delete slot;
            slot = nullptr;
            return true;
        }
    }
    return false;
}

bool IOCompletionNotifier::IsOwnedLocked(const IOCompletionContext* context) const {
    for (const IOCompletionContext* slot : m_slots)
        if (slot != nullptr && slot == context)
            return true;
    return false;
}

bool IOCompletionNotifier::AnyReadyLocked() const {
    for (const IOCompletionContext* slot : m_slots)
        if (slot != nullptr && slot->state == IOCompletionContext::READY_FOR_COMPL)
            return true;
    return false;
}

uint32_t IOCompletionNotifier::GetState(const IOCompletionContext* context) {
    ScopedCS hold(m_lock);
    return context->state;
}

uint32_t IOCompletionNotifier::GetAllocatedCount() {
    ScopedCS hold(m_lock);
    uint32_t count = 0;
    for (const IOCompletionContext* slot : m_slots)
        count += slot != nullptr ? 1 : 0;
    return count;
}

bool IOCompletionNotifier::TakeCompletion(uint32_t timeoutMilliseconds) {
    if (m_port == nullptr)
        return false;
    uint32_t bytes = 0;
    uintptr_t key = 0;
    void* record = nullptr;
    int error = 0;
    const bool ok = Platform::Iocp::GetQueuedCompletionStatus(m_port, &bytes, &key, &record, timeoutMilliseconds, &error);
    if (record == nullptr)
        return false;
    ScopedCS hold(m_lock);
    // A completion of a context freed after a timed-out wait is dropped.
    auto* context = static_cast<IOCompletionContext*>(record);
    if (IsOwnedLocked(context) && context->state == IOCompletionContext::IO_PENDING)
        Socket::CompleteRequest(context, ok, bytes, error);
    return true;
}

bool IOCompletionNotifier::WaitForContext(IOCompletionContext* context, uint32_t timeoutMilliseconds) {
    // The real clock: a test's scripted middleware clock may stand still.
    const uint64_t deadline = GetMicroseconds() + static_cast<uint64_t>(timeoutMilliseconds) * 1000u;
    for (;;) {
        {
            ScopedCS hold(m_lock);
            if (!IsOwnedLocked(context) || context->state != IOCompletionContext::IO_PENDING)
                return true;
        }
        const uint64_t now = GetMicroseconds();
        if (now >= deadline)
            return false;
        const uint32_t left = static_cast<uint32_t>((deadline - now + 999) / 1000);
        TakeCompletion(left < kContextWaitStep ? left : kContextWaitStep);
    }
}

bool IOCompletionNotifier::WaitAny(uint32_t timeoutMilliseconds) {
    {
        ScopedCS hold(m_lock);
        if (AnyReadyLocked())
            return true;
    }
    if (!TakeCompletion(timeoutMilliseconds))
        return false;
    // Everything else already completed joins this wake-up.
    while (TakeCompletion(0)) {
    }
    ScopedCS hold(m_lock);
    return AnyReadyLocked();
}

} // namespace Ostrel
