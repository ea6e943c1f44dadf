#pragma once
// System parameters: accessibility features, mouse settings, power timeouts, the cursor
// display count and the operating-system version. This desktop has no system-wide
// accessibility shortcut or power timeout to change, so those records live in the
// process: setting them affects nothing outside it, and reading gives what was last set.

#include <cstdint>

namespace Platform::SysParams {

// Feature flag bits.
constexpr uint32_t kFeatureOn = 0x1;
constexpr uint32_t kHotKeyActive = 0x4;
constexpr uint32_t kConfirmHotKey = 0x8;

struct StickyKeys {
    uint32_t size = 8;
    uint32_t flags = 0;
};
struct ToggleKeys {
    uint32_t size = 8;
    uint32_t flags = 0;
};
struct FilterKeys {
    uint32_t size = 24;
    uint32_t flags = 0;
    uint32_t waitMilliseconds = 0;
    uint32_t delayMilliseconds = 0;
    uint32_t repeatMilliseconds = 0;
    uint32_t bounceMilliseconds = 0;
};

bool GetStickyKeys(StickyKeys* keys);
bool SetStickyKeys(const StickyKeys& keys);
bool GetToggleKeys(ToggleKeys* keys);
bool SetToggleKeys(const ToggleKeys& keys);
bool GetFilterKeys(FilterKeys* keys);
bool SetFilterKeys(const FilterKeys& keys);

// Whether a mouse is attached (always so here).
bool IsMousePresent();
// The desktop's pointer speed (1-20); false: the desktop does not say (the only answer
// here unless a test set a speed).
bool GetMouseSpeed(int32_t* speed);
// Tests: the speed GetMouseSpeed answers; 0 for no answer.
void SetMouseSpeedForTests(int32_t speed);
// Whether the primary and secondary buttons are exchanged (never here).
bool AreMouseButtonsSwapped();

enum class PowerTimeout : int32_t { LowPower = 0, PowerOff = 1, ScreenSaver = 2 };
bool GetPowerTimeout(PowerTimeout which, uint32_t* seconds);
bool SetPowerTimeout(PowerTimeout which, uint32_t seconds);

// Shows (+1) or hides (-1) the cursor; returns the new display count (shown at 0 and above).
int32_t ShowCursor(bool show);

struct OsVersion {
    uint32_t major = 0; // 0: not a version the program knows by name
    uint32_t minor = 0;
    bool workstation = true;
    uint32_t suiteMask = 0;
    bool serverR2 = false;
    bool x64Processor = false;
    char servicePack[128] = {};
};
bool GetOsVersion(OsVersion* version);

// Tests: every in-process record back to its start value.
void ResetForTests();

} // namespace Platform::SysParams
