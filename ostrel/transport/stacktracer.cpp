#include "ostrel/transport/stacktracer.h"

#include "ostrel/core/log.h"
#include "ostrel/core/mutexprimitive.h"
#include "ostrel/core/stringstream.h"
#include "ostrel/core/time.h"

#include "platform/thread/thread.h"

#include <atomic>

namespace Ostrel {

namespace {

StackTracer& BuiltIn() {
    static StackTracer* tracer = new StackTracer();
    return *tracer;
}

std::atomic<StackTracer*> s_current{nullptr};
std::atomic<bool> s_currentSet{false};

struct Ring {
    MutexPrimitive lock;
    String entries[StackTracer::kRingSize];
    uint32_t index = 0;
};

Ring& GetRing() {
    static Ring* ring = new Ring();
    return *ring;
}

void TraceNoTracer() {
    TraceLog* log = TraceLog::GetInstance();
    if (log->HasAnyFlag(TraceLog::TRACE_ALWAYS))
        log->Print("No StackTracer Registered");
}

} // namespace

StackTracer::~StackTracer() { s_current.store(nullptr, std::memory_order_release); }

void StackTracer::TraceStack(uint32_t, uint32_t, const char*) { TraceNoTracer(); }
void StackTracer::TraceStack(uint32_t) { TraceNoTracer(); }
void StackTracer::TraceException(const char*, const char*, bool) { TraceNoTracer(); }
bool StackTracer::Query(uint32_t, uint32_t) { return true; }
bool StackTracer::Query(uint32_t, uint32_t, uint32_t) { return true; }

StackTracer* StackTracer::GetStackTracer() {
    // The current tracer starts at the built-in one.
    if (!s_currentSet.load(std::memory_order_acquire)) {
        StackTracer* expected = nullptr;
        s_current.compare_exchange_strong(expected, &BuiltIn(), std::memory_order_acq_rel);
        s_currentSet.store(true, std::memory_order_release);
    }
    return s_current.load(std::memory_order_acquire);
}

void StackTracer::SetStackTracer(StackTracer* tracer) {
    s_currentSet.store(true, std::memory_order_release);
    s_current.store(tracer, std::memory_order_release);
}

void StackTracer::UseDefaultStackTracer() { SetStackTracer(&BuiltIn()); }

void StackTracer::RecordActivity(const char* text) {
    Time now;
    Time::GetTime(now);
    StringStream line;
    line << "Thread ";
    line.HexOn().PrefixOn();
    line << static_cast<uint32_t>(::Platform::GetCurrentThreadId());
    line.HexOff().PrefixOff();
    line << " at " << now << ": " << (text ? text : "");
    Ring& ring = GetRing();
    ScopedCS hold(ring.lock);
    ring.entries[ring.index] = line.CStr();
    ring.index = (ring.index + 1) % kRingSize;
}

void StackTracer::DumpRecentActivity() {
    Ring& ring = GetRing();
    StringStream text;
    bool any = false;
    {
        ScopedCS hold(ring.lock);
        for (uint32_t i = 0; i < kRingSize; ++i) {
            const String& entry = ring.entries[(ring.index + i) % kRingSize];
            if (entry.IsEmpty())
                continue;
            text.NewLine();
            text << "   " << entry;
            any = true;
        }
    }
    if (!any || Log::GetLevel() > Log::kNotice)
        return;
    Time now;
    Time::GetTime(now);
    StringStream head;
    head << now;
    Log::Print(Log::kNotice, "Recent activity at %s:%s", head.CStr(), text.CStr());
}

String StackTracer::GetRecentActivity(uint32_t slot) {
    if (slot >= kRingSize)
        return String("<OUT OF RANGE>");
    Ring& ring = GetRing();
    ScopedCS hold(ring.lock);
    return ring.entries[slot];
}

void StackTracer::ClearRecentActivity() {
    Ring& ring = GetRing();
    ScopedCS hold(ring.lock);
    for (String& entry : ring.entries)
        entry = String();
    ring.index = 0;
}

} // namespace Ostrel
