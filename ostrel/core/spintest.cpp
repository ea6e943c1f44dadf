#include "ostrel/core/spintest.h"

#include "ostrel/core/log.h"
#include "ostrel/core/platform.h"
#include "ostrel/core/stringstream.h"
#include "ostrel/core/systemerror.h"

namespace Ostrel {

SpinTest::SpinTest(uint32_t sleepInterval, uint32_t timeout)
    : m_timeout(timeout), m_sleepInterval(sleepInterval), m_traceMask(TraceLog::D_TRACE_WAIT) {
    Time::GetTime(m_start);
}

void SpinTest::UpdateElapsed() {
    Time now;
    Time::GetTime(now);
    const uint64_t elapsed = now - m_start;
    m_elapsed = elapsed > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(elapsed);
}

bool SpinTest::Step(const char* file, int line, const char* condition) {
    if (m_reportPeriod != 0 && m_elapsed != 0 && m_elapsed % m_reportPeriod == 0 &&
        TraceLog::GetInstance()->HasAnyFlag(m_traceMask)) {
        StringStream text;
        text << "SpinLocking " << m_elapsed << "/" << m_timeout << " at <" << file << "," << static_cast<int32_t>(line)
             << ">";
        TraceLog::GetInstance()->Print("%s", text.CStr());
    }
    Platform::Sleep(m_sleepInterval);
    UpdateElapsed();
    if (m_timeout == Time::kInfinite || m_elapsed <= m_timeout)
        return true;
    m_timedOut = true;
    if (m_behaviour == kWarn) {
        if (Log::GetLevel() <= Log::kFatal) {
            StringStream text;
            text << "Timeout occured waiting to satisfy " << condition << ", at <" << file << ","
                 << static_cast<int32_t>(line) << ">";
            Log::Print(Log::kFatal, "%s", text.CStr());
        }
        return true;
    }
    if (m_behaviour == kRaise) {
        SystemError::SignalError(nullptr, 0, SystemError::kTimeout, 0);
        return false;
    }
    return true;
}

uint32_t SpinTest::GetRemainingTime() {
    if (m_timeout == Time::kInfinite)
        return Time::kInfinite;
    UpdateElapsed();
    return m_elapsed >= m_timeout ? 0 : m_timeout - m_elapsed;
}

} // namespace Ostrel
