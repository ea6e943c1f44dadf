#include "graphic/displaydevice.h"

namespace Graphic {
namespace {
std::atomic<DisplayDevice*> g_mainDisplayDevice{nullptr};
} // namespace

DisplayDevice* DisplayDevice::GetMain() {
    if (DisplayDevice* device = g_mainDisplayDevice.load(std::memory_order_acquire))
        return device;
    static DisplayDevice* created = new DisplayDevice;
    DisplayDevice* expected = nullptr;
    g_mainDisplayDevice.compare_exchange_strong(expected, created, std::memory_order_acq_rel);
    return g_mainDisplayDevice.load(std::memory_order_acquire);
}

DisplayDevice* DisplayDevice::SetMain(DisplayDevice* device) { return g_mainDisplayDevice.exchange(device); }

uint32_t DisplayDevice::GetDisplayModeCount() { return Platform::D3d9::GetDisplayModeCount(); }

bool DisplayDevice::GetDisplayMode(uint32_t index, Platform::D3d9::DisplayMode* mode) {
    return Platform::D3d9::GetDisplayMode(index, mode);
}

uint32_t DisplayDevice::FindDisplayMode(uint32_t width, uint32_t height, uint32_t refreshRate) {
    return Platform::D3d9::FindDisplayMode(width, height, refreshRate);
}

bool DisplayDevice::GetCurrentDisplayMode(uint32_t* width, uint32_t* height, uint32_t* refreshRate, bool* windowed) {
    Platform::D3d9::DisplayMode mode;
    if (!Platform::D3d9::GetCurrentDisplayMode(&mode, windowed))
        return false;
    *width = mode.width;
    *height = mode.height;
    *refreshRate = mode.refreshRate;
    return true;
}

uint32_t DisplayDevice::GetMultisampleCount() { return Platform::D3d9::GetMultisampleCount(); }

bool DisplayDevice::GetMultisample(uint32_t index, Platform::D3d9::MultisampleEntry* entry) {
    return Platform::D3d9::GetMultisample(index, entry);
}

uint32_t DisplayDevice::FindMultisample(uint32_t* type, uint32_t* quality) {
    return Platform::D3d9::FindMultisample(type, quality);
}

void DisplayDevice::SetDisplayMode(uint32_t width, uint32_t height, uint32_t refreshRate, bool verticalSync) {
    m_modeIndex = FindDisplayMode(width, height, refreshRate);
    m_verticalSync = verticalSync;
}

void DisplayDevice::SetMultisample(uint32_t code, uint32_t quality) {
    m_multisampleCode = code;
    m_multisampleQuality = quality;
}

void DisplayDevice::ApplyViewSettings(const ViewSettings& settings) { m_mainView = settings; }

void DisplayDevice::SetReflectionScale(float scale) {
    if (scale == m_reflectionScale)
        return;
    m_reflectionScale = scale;
    ++m_reflectionRebuilds;
}

void DisplayDevice::SetShadowMapSize(int32_t size) {
    if (size == m_shadowMapSize)
        return;
    m_shadowMapSize = size;
    ++m_shadowRebuilds;
}

} // namespace Graphic
