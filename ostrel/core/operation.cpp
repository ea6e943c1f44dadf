#include "ostrel/core/operation.h"

#include "ostrel/core/log.h"

namespace Ostrel {

const char* Operation::GetEventName(uint32_t event) {
    switch (event) {
    case kBegin: return "begin operation";
    case kEnd: return "end operation";
    case kApproved: return "approved operation";
    case kDenied: return "denied operation";
    case kCustomTrace: return "custom trace";
    default: return "invalid event";
    }
}

void Operation::Signal(uint32_t event) {
    if (TraceLog::GetInstance()->HasAnyFlag(TraceLog::TRACE_OPERATION))
        Trace(event, TraceLog::TRACE_OPERATION);
}

} // namespace Ostrel
