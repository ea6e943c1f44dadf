#include "ostrel/core/streambundling.h"

#include "ostrel/core/scopeddispatchlock.h"

namespace Ostrel {

void StreamBundling::Enable(int32_t periodMilliseconds) {
    ScopedDispatchLock hold;
    m_enabled = 1;
    m_period = periodMilliseconds;
    m_windowStart = Time::Now();
}

void StreamBundling::Restart() {
    ScopedDispatchLock hold;
    m_windowStart = Time::Now();
}

void StreamBundling::Advance() {
    ScopedDispatchLock hold;
    const Time now = Time::Now();
    // Signed, so a window start ahead of the clock never wraps into "passed".
    if (static_cast<int64_t>(now - m_windowStart) > static_cast<int64_t>(m_period))
        m_windowStart = now;
}

Time StreamBundling::GetWindowStart() {
    ScopedDispatchLock hold;
    Advance();
    return m_windowStart;
}

} // namespace Ostrel
