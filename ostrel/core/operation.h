#pragma once
// A unit of middleware work whose life is announced as events for tracing (a remote method
// call, the lobby login and logout).

#include "ostrel/core/rootobject.h"

#include <cstdint>

namespace Ostrel {

namespace StateMachine {
class QEvent : public RootObject {
public:
    ~QEvent() override = default;
    virtual uint32_t GetId() const = 0;

protected:
    uint32_t m_value = 0;
};
} // namespace StateMachine

class Operation : public StateMachine::QEvent {
public:
    enum Event : uint32_t { kBegin = 0, kEnd = 1, kApproved = 2, kDenied = 3, kCustomTrace = 4 };

    explicit Operation(uint32_t value = 0) : m_third(value) {}
    ~Operation() override = default;

    uint32_t GetId() const override { return GetType(); }
    virtual uint32_t GetType() const = 0;
    virtual const char* GetClassName() const = 0;
    virtual void Describe() = 0;
    virtual void Trace(uint32_t event, uint32_t flags) = 0;

    static const char* GetEventName(uint32_t event);
    // Traces the event when TRACE_OPERATION is on.
    void Signal(uint32_t event);
    void CustomTrace(uint32_t flags) { Trace(kCustomTrace, flags); }

private:
    uint32_t m_first = 0;
    uint32_t m_second = 0;
    uint32_t m_third;
};

} // namespace Ostrel
