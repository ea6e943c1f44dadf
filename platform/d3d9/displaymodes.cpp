#include "platform/d3d9/displaymodes.h"

#include "platform/d3d9/d3d9.h"

#include <SDL.h>

#include <mutex>
#include <vector>

namespace Platform::D3d9 {
namespace {

constexpr MultisampleEntry kMultisampleList[] = {{0, 0}, {2, 0}, {4, 0}, {8, 0}};
constexpr uint32_t kMultisampleListSize = sizeof(kMultisampleList) / sizeof(kMultisampleList[0]);
// A machine without a display reports one windowed mode of the game's window size.
constexpr DisplayMode kHeadlessDefaultMode = {1024, 576, 60, kFmtX8R8G8B8};

struct DisplayModeCache {
    std::mutex lock;
    bool read = false;
    bool headlessSet = false;
    std::vector<DisplayMode> headlessModes;
    DisplayMode headlessCurrent = kHeadlessDefaultMode;
    std::vector<DisplayMode> modes;
    DisplayMode current = kHeadlessDefaultMode;
};

DisplayModeCache& Cache() {
    static DisplayModeCache* cache = new DisplayModeCache;
    return *cache;
}

uint32_t FormatOfSdl(uint32_t sdlFormat) {
    switch (SDL_BITSPERPIXEL(sdlFormat)) {
    case 16: return kFmtR5G6B5;
    case 15: return kFmtX1R5G5B5;
    default: return kFmtX8R8G8B8;
    }
}

void ReadModesLocked(DisplayModeCache& c) {
    c.modes.clear();
    c.read = true;
    if (!c.headlessSet && SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        const int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode m;
            if (SDL_GetDisplayMode(0, i, &m) == 0 && m.w > 0 && m.h > 0)
                c.modes.push_back({uint32_t(m.w), uint32_t(m.h), uint32_t(m.refresh_rate > 0 ? m.refresh_rate : 0),
                                   FormatOfSdl(m.format)});
        }
        SDL_DisplayMode m;
        if (SDL_GetCurrentDisplayMode(0, &m) == 0 && m.w > 0 && m.h > 0) {
            c.current = {uint32_t(m.w), uint32_t(m.h), uint32_t(m.refresh_rate > 0 ? m.refresh_rate : 0),
                         FormatOfSdl(m.format)};
            if (!c.modes.empty())
                return;
        }
    }
    if (c.headlessSet) {
        c.modes = c.headlessModes;
        c.current = c.headlessCurrent;
    } else {
        c.modes.assign(1, kHeadlessDefaultMode);
        c.current = kHeadlessDefaultMode;
    }
}

DisplayModeCache& ReadCache(std::unique_lock<std::mutex>& guard) {
    DisplayModeCache& c = Cache();
    guard = std::unique_lock<std::mutex>(c.lock);
    if (!c.read)
        ReadModesLocked(c);
    return c;
}

} // namespace

void RefreshDisplayModes() {
    DisplayModeCache& c = Cache();
    std::lock_guard<std::mutex> guard(c.lock);
    ReadModesLocked(c);
}

uint32_t GetDisplayModeCount() {
    std::unique_lock<std::mutex> guard;
    return uint32_t(ReadCache(guard).modes.size());
}

bool GetDisplayMode(uint32_t index, DisplayMode* mode) {
    std::unique_lock<std::mutex> guard;
    DisplayModeCache& c = ReadCache(guard);
    if (index >= c.modes.size())
        return false;
    *mode = c.modes[index];
    return true;
}

bool GetCurrentDisplayMode(DisplayMode* mode, bool* windowed) {
    std::unique_lock<std::mutex> guard;
    *mode = ReadCache(guard).current;
    if (windowed != nullptr)
        *windowed = true; // the game's window is never made full-screen here
    return true;
}

uint32_t FindDisplayMode(uint32_t width, uint32_t height, uint32_t refreshRate) {
    std::unique_lock<std::mutex> guard;
    DisplayModeCache& c = ReadCache(guard);
    for (uint32_t i = 0; i < c.modes.size(); ++i)
        if (c.modes[i].width == width && c.modes[i].height == height && c.modes[i].refreshRate == refreshRate)
            return i;
    return kNoIndex;
}

uint32_t GetMultisampleCount() { return kMultisampleListSize; }

bool GetMultisample(uint32_t index, MultisampleEntry* entry) {
    if (index >= kMultisampleListSize)
        return false;
    *entry = kMultisampleList[index];
    return true;
}

uint32_t FindMultisample(uint32_t* type, uint32_t* quality) {
    for (uint32_t i = 0; i < kMultisampleListSize; ++i) {
        if (kMultisampleList[i].type == *type) {
            if (*quality > kMultisampleList[i].maxQuality)
                *quality = kMultisampleList[i].maxQuality;
            return i;
        }
    }
    *type = 0;
    *quality = 0;
    return 0;
}

uint32_t MultisampleCode(uint32_t type) {
    switch (type) {
    case 2: return 1;
    case 4: return 2;
    case 6: return 3;
    case 8: return 4;
    default: return 0;
    }
}

void SetHeadlessDisplayModes(const DisplayMode* modes, uint32_t count, const DisplayMode& current) {
    DisplayModeCache& c = Cache();
    std::lock_guard<std::mutex> guard(c.lock);
    c.headlessSet = modes != nullptr;
    c.headlessModes.assign(modes, modes + (modes != nullptr ? count : 0));
    c.headlessCurrent = current;
    ReadModesLocked(c);
}

} // namespace Platform::D3d9
