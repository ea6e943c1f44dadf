#pragma once
// The display modes and multisample types the device offers. Modes come from the
// display of the window system when its video is up (SDL), else from the headless list
// that tests set; the multisample list is {none, 2, 4, 8}.

#include <cstdint>

namespace Platform::D3d9 {

struct DisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshRate = 0;
    uint32_t format = 0;
    bool operator==(const DisplayMode&) const = default;
};

struct MultisampleEntry {
    uint32_t type = 0;
    uint32_t maxQuality = 0;
};

constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

// Reads the display's mode list again (and the current mode).
void RefreshDisplayModes();
uint32_t GetDisplayModeCount();
// False for an index past the end.
bool GetDisplayMode(uint32_t index, DisplayMode* mode);
// The current mode of the display, and whether the game runs in a window.
bool GetCurrentDisplayMode(DisplayMode* mode, bool* windowed);
// The first entry with width, height and refresh rate all equal; kNoIndex when none.
uint32_t FindDisplayMode(uint32_t width, uint32_t height, uint32_t refreshRate);

uint32_t GetMultisampleCount();
bool GetMultisample(uint32_t index, MultisampleEntry* entry);
// The index of the first entry of *type, with *quality lowered to its maximum; when none
// matches, type and quality become 0 and the index 0.
uint32_t FindMultisample(uint32_t* type, uint32_t* quality);
// Sample type 2, 4, 6 or 8 -> code 1-4; anything else 0.
uint32_t MultisampleCode(uint32_t type);

// Tests: the modes listed and the current mode, in place of the display's.
// A null list gives the display's own list back.
void SetHeadlessDisplayModes(const DisplayMode* modes, uint32_t count, const DisplayMode& current);

} // namespace Platform::D3d9
