#include "qv/launcher/uistate.h"

#include "platform/gui2d/windowmanager.h"

namespace qv::launcher {

namespace {
BusyFlag* gBusyFlag = nullptr;
RedrawCounter* gRedrawCounter = nullptr;
} // namespace

void InstallBusyFlag(BusyFlag* flag)
{
    gBusyFlag = flag;
}

BusyFlag* GetBusyFlag()
{
    return gBusyFlag;
}

void InstallRedrawCounter(RedrawCounter* counter)
{
    gRedrawCounter = counter;
}

RedrawCounter* GetRedrawCounter()
{
    return gRedrawCounter;
}

bool IsBusy()
{
    return gBusyFlag && gBusyFlag->Get();
}

void SetBusy(bool value)
{
    if (gBusyFlag)
        gBusyFlag->Set(value);
    if (!Platform::Gui2d::IsStarted())
        return;
    if (value)
        Platform::Gui2d::SetFocus(0);
    else
        Platform::Gui2d::SetCursor(Platform::Gui2d::CursorKind::Arrow);
}

int GetRedrawCount()
{
    return gRedrawCounter ? gRedrawCounter->Get() : 0;
}

bool IntervalTimer::Elapsed()
{
    const unsigned now = Platform::Gui2d::GetTickCount();
    if (now - myLastFiring < myPeriod)
        return false;
    myLastFiring = now;
    return true;
}

} // namespace qv::launcher
