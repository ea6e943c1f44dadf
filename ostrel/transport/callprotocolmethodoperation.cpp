#include "ostrel/transport/callprotocolmethodoperation.h"

#include "ostrel/core/log.h"

namespace Ostrel {

void CallProtocolMethodOperation::Reset() {
    ++m_useCount;
    m_deferred = false;
    m_result = Result(Result::kSuccess);
}

void CallProtocolMethodOperation::Trace(uint32_t event, uint32_t flags) {
    TraceLog* log = TraceLog::GetInstance();
    if (log->HasAnyFlag(flags))
        log->Print("CallProtocolMethodOperation: %s", GetEventName(event));
}

} // namespace Ostrel
