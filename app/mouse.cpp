#include "app/mouse.h"

#include "platform/sysparams/sysparams.h"

namespace {
bool g_mouseButtonsSwapped = false;
} // namespace

int32_t Mouse::GetSpeed() {
    int32_t speed = 0;
    if (!Platform::SysParams::IsMousePresent() || !Platform::SysParams::GetMouseSpeed(&speed))
        return kDefaultSpeed;
    return speed;
}

void Mouse::ReadSwapState() { g_mouseButtonsSwapped = Platform::SysParams::AreMouseButtonsSwapped(); }

bool Mouse::AreButtonsSwapped() { return g_mouseButtonsSwapped; }

void Mouse::SetButtonsSwapped(bool swapped) { g_mouseButtonsSwapped = swapped; }
