#pragma once
// The display device as the graphics settings drive it: its display-mode and
// multisample lists, its current mode, the mode, vertical sync and multisampling it is
// asked for, the main view's settings, and the reflection scale and shadow map size
// whose change rebuilds the matching render targets. Until the renderer builds its
// targets, a rebuild is only counted. The device of the first adapter is the one the
// settings apply to.

#include "graphic/viewsettings.h"
#include "platform/d3d9/displaymodes.h"

#include <atomic>
#include <cstdint>

namespace Graphic {

class DisplayDevice {
public:
    static constexpr int32_t kInitialShadowMapSize = 1024;
    static constexpr float kInitialReflectionScale = 0.5f;

    DisplayDevice() = default;
    virtual ~DisplayDevice() = default;
    DisplayDevice(const DisplayDevice&) = delete;
    DisplayDevice& operator=(const DisplayDevice&) = delete;

    // The first adapter's device: created on first use, never destroyed; a test may
    // install its own (returns the previous one, not owned).
    static DisplayDevice* GetMain();
    static DisplayDevice* SetMain(DisplayDevice* device);

    virtual uint32_t GetDisplayModeCount();
    virtual bool GetDisplayMode(uint32_t index, Platform::D3d9::DisplayMode* mode);
    // kNoIndex when no entry has all three equal.
    virtual uint32_t FindDisplayMode(uint32_t width, uint32_t height, uint32_t refreshRate);
    virtual bool GetCurrentDisplayMode(uint32_t* width, uint32_t* height, uint32_t* refreshRate, bool* windowed);
    virtual uint32_t GetMultisampleCount();
    virtual bool GetMultisample(uint32_t index, Platform::D3d9::MultisampleEntry* entry);
    virtual uint32_t FindMultisample(uint32_t* type, uint32_t* quality);

    // Selects the mode FindDisplayMode gives and the vertical sync.
    virtual void SetDisplayMode(uint32_t width, uint32_t height, uint32_t refreshRate, bool verticalSync);
    // code: 0 none, 1-4 for 2, 4, 6, 8 samples.
    virtual void SetMultisample(uint32_t code, uint32_t quality);
    virtual void ApplyViewSettings(const ViewSettings& settings);
    virtual void SetReflectionScale(float scale);
    virtual void SetShadowMapSize(int32_t size);

    // What the device holds now.
    uint32_t GetSelectedModeIndex() const { return m_modeIndex; }
    bool GetVerticalSync() const { return m_verticalSync; }
    uint32_t GetMultisampleCode() const { return m_multisampleCode; }
    float GetReflectionScale() const { return m_reflectionScale; }
    int32_t GetShadowMapSize() const { return m_shadowMapSize; }
    const ViewSettings& GetMainViewSettings() const { return m_mainView; }
    int32_t GetReflectionRebuildCount() const { return m_reflectionRebuilds; }
    int32_t GetShadowRebuildCount() const { return m_shadowRebuilds; }

private:
    uint32_t m_modeIndex = Platform::D3d9::kNoIndex;
    bool m_verticalSync = true;
    uint32_t m_multisampleCode = 0;
    uint32_t m_multisampleQuality = 0;
    float m_reflectionScale = kInitialReflectionScale;
    int32_t m_shadowMapSize = kInitialShadowMapSize;
    ViewSettings m_mainView;
    int32_t m_reflectionRebuilds = 0;
    int32_t m_shadowRebuilds = 0;
};

} // namespace Graphic
