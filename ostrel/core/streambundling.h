#pragma once
// The clock of packet bundling of one stream type: packets queued within the same window
// may leave together. The window moves to the present once its period has passed.

#include "ostrel/core/rootobject.h"
#include "ostrel/core/time.h"

#include <cstdint>

namespace Ostrel {

class StreamBundling : public RootObject {
public:
    StreamBundling() = default;
    StreamBundling(const StreamBundling& other) = default;
    StreamBundling& operator=(const StreamBundling& other) = default;
    ~StreamBundling() override = default;

    // Each runs under the current core's dispatch lock.
    void Enable(int32_t periodMilliseconds);
    void Restart();
    void Advance();
    // Advances, then answers the start of the current window.
    Time GetWindowStart();

    bool IsEnabled() const { return m_enabled != 0; }
    int32_t GetPeriod() const { return m_period; }

private:
    uint32_t m_enabled = 0;
    int32_t m_period = 0;
    Time m_windowStart;
};

} // namespace Ostrel
