#include "app/powertimeoutguard.h"

#include "platform/sysparams/sysparams.h"

using Platform::SysParams::PowerTimeout;

PowerTimeoutGuard::PowerTimeoutGuard() {
    Platform::SysParams::GetPowerTimeout(PowerTimeout::LowPower, &m_lowPower);
    Platform::SysParams::GetPowerTimeout(PowerTimeout::PowerOff, &m_powerOff);
    Platform::SysParams::GetPowerTimeout(PowerTimeout::ScreenSaver, &m_screenSaver);
    Platform::SysParams::SetPowerTimeout(PowerTimeout::LowPower, 0);
    Platform::SysParams::SetPowerTimeout(PowerTimeout::PowerOff, 0);
    Platform::SysParams::SetPowerTimeout(PowerTimeout::ScreenSaver, 0);
}

PowerTimeoutGuard::~PowerTimeoutGuard() {
    Platform::SysParams::SetPowerTimeout(PowerTimeout::LowPower, m_lowPower);
    Platform::SysParams::SetPowerTimeout(PowerTimeout::PowerOff, m_powerOff);
    Platform::SysParams::SetPowerTimeout(PowerTimeout::ScreenSaver, m_screenSaver);
}
