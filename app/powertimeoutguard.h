#pragma once
// Keeps the display and the machine awake while it lives: the low-power, power-off and
// screen-saver timeouts are 0 until it is destroyed, then the saved values return.

#include <cstdint>

class PowerTimeoutGuard {
public:
    PowerTimeoutGuard();
    virtual ~PowerTimeoutGuard();
    PowerTimeoutGuard(const PowerTimeoutGuard&) = delete;
    PowerTimeoutGuard& operator=(const PowerTimeoutGuard&) = delete;

private:
    uint32_t m_lowPower = 0;
    uint32_t m_powerOff = 0;
    uint32_t m_screenSaver = 0;
};
