#pragma once
// The hook through which a platform prints stack traces (the object threads' fault guard
// asks it to trace a crash), and the ring of the last 40 one-line notes that jobs write as
// they run. The built-in tracer cannot walk stacks and says so.

#include "ostrel/core/rootobject.h"
#include "ostrel/core/string.h"

#include <cstdint>

namespace Ostrel {

class StackTracer : public RootObject {
public:
    static constexpr uint32_t kRingSize = 40;

    StackTracer() = default;
    // Clears the current-tracer pointer, whichever tracer is current.
    ~StackTracer() override;

    virtual void TraceStack(uint32_t flags, uint32_t depth, const char* text);
    virtual void TraceStack(uint32_t flags);
    // Called by the fault guard of an object thread with the thread's name and a description.
    virtual void TraceException(const char* threadName, const char* information, bool fatal);
    virtual bool Query(uint32_t a, uint32_t b);
    virtual bool Query(uint32_t a, uint32_t b, uint32_t c);

    static StackTracer* GetStackTracer();
    static void SetStackTracer(StackTracer* tracer);
    static void UseDefaultStackTracer();

    // The ring is shared by every tracer and guarded by one lock.
    static void RecordActivity(const char* text);
    static void DumpRecentActivity();
    // "<OUT OF RANGE>" for a slot beyond the ring.
    static String GetRecentActivity(uint32_t slot);
    // Empties the ring (tests).
    static void ClearRecentActivity();
};

} // namespace Ostrel
