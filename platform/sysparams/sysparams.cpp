#include "platform/sysparams/sysparams.h"

#include <sys/utsname.h>

#include <atomic>
#include <cstring>

namespace Platform::SysParams {

namespace {

StickyKeys g_stickyKeys;
ToggleKeys g_toggleKeys;
FilterKeys g_filterKeys;
uint32_t g_powerTimeouts[3] = {0, 0, 0};
std::atomic<int32_t> g_cursorCount{0};
int32_t g_testMouseSpeed = 0;

} // namespace

bool GetStickyKeys(StickyKeys* keys)
{
    if (!keys || keys->size != 8)
        return false;
    *keys = g_stickyKeys;
    return true;
}

bool SetStickyKeys(const StickyKeys& keys)
{
    if (keys.size != 8)
        return false;
    g_stickyKeys = keys;
    return true;
}

bool GetToggleKeys(ToggleKeys* keys)
{
    if (!keys || keys->size != 8)
        return false;
    *keys = g_toggleKeys;
    return true;
}

bool SetToggleKeys(const ToggleKeys& keys)
{
    if (keys.size != 8)
        return false;
    g_toggleKeys = keys;
    return true;
}

bool GetFilterKeys(FilterKeys* keys)
{
    if (!keys || keys->size != 24)
        return false;
    *keys = g_filterKeys;
    return true;
}

bool SetFilterKeys(const FilterKeys& keys)
{
    if (keys.size != 24)
        return false;
    g_filterKeys = keys;
    return true;
}

bool IsMousePresent() { return true; }

bool GetMouseSpeed(int32_t* speed)
{
    if (g_testMouseSpeed == 0 || !speed)
        return false;
    *speed = g_testMouseSpeed;
    return true;
}

void SetMouseSpeedForTests(int32_t speed) { g_testMouseSpeed = speed; }

bool AreMouseButtonsSwapped() { return false; }

bool GetPowerTimeout(PowerTimeout which, uint32_t* seconds)
{
    const int32_t i = int32_t(which);
    if (!seconds || i < 0 || i > 2)
        return false;
    *seconds = g_powerTimeouts[i];
    return true;
}

bool SetPowerTimeout(PowerTimeout which, uint32_t seconds)
{
    const int32_t i = int32_t(which);
    if (i < 0 || i > 2)
        return false;
    g_powerTimeouts[i] = seconds;
    return true;
}

int32_t ShowCursor(bool show) { return g_cursorCount.fetch_add(show ? 1 : -1) + (show ? 1 : -1); }

bool GetOsVersion(OsVersion* version)
{
    if (!version)
        return false;
    *version = OsVersion{};
    struct utsname name;
    if (uname(&name) != 0)
        return false;
    strncpy(version->servicePack, name.release, sizeof(version->servicePack) - 1);
    version->x64Processor = strcmp(name.machine, "x86_64") == 0;
    return true;
}

void ResetForTests()
{
    g_stickyKeys = StickyKeys{};
    g_toggleKeys = ToggleKeys{};
    g_filterKeys = FilterKeys{};
    for (uint32_t& t : g_powerTimeouts)
        t = 0;
    g_cursorCount.store(0);
    g_testMouseSpeed = 0;
}

} // namespace Platform::SysParams
