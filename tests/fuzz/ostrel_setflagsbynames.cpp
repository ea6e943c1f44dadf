// Trace flag names from a settings text: flags are only ever added.
#include "ostrel/core/log.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Ostrel::EventLog::ThresholdScope quiet(7);
    Ostrel::TraceLog* trace = Ostrel::TraceLog::GetInstance();
    trace->ResetFlags(Ostrel::TraceLog::TRACE_ALWAYS);
    const std::string text(reinterpret_cast<const char*>(data), size);
    trace->SetFlagsByNames(text.c_str());
    if ((trace->GetFlags() & Ostrel::TraceLog::TRACE_ALWAYS) == 0)
        __builtin_trap();
    return 0;
}
