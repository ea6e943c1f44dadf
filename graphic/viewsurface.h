#pragma once
// A surface the graphics manager draws views onto. Each view shows one world through
// a camera: its frustum planes, projection, camera position and field of view, and two
// values the entity culling reads. A surface that cannot be drawn (a window surface
// missing a handle) answers true to its skip test.

#include "kestle/containers/smallarray.h"
#include "system/math/matrix44.h"
#include "system/math/vector4.h"

class World;

namespace Graphic {

struct View {
    World* world = nullptr;
    zefVector4 frustumPlanes[6];
    zefVector4 cameraPosition = zefVector4::Zero();
    float fieldOfView = 0.0f;
    float cullingValues[2] = {0.0f, 0.0f};
    // The projection's near and far distances and its fourth value.
    float nearDistance = 0.1f;
    float farDistance = 1000.0f;
    float projectionW = 1.0f;
    // x, y, width, height as fractions of the surface.
    float viewport[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    zefMatrix44 transform = *zefMatrix44::Identity();
};

class ViewSurface {
public:
    static constexpr uint32_t kDisplayFlagCount = 7;

    virtual ~ViewSurface() = default;
    virtual bool IsSkipped() const { return false; }
    SmallArray<View*>& GetViews() { return m_views; }

    // Debug displays drawn over the surface (1 shown); changeWord 1 asks the
    // renderer to take them up again.
    uint8_t displayFlags[kDisplayFlagCount] = {1, 1, 1, 1, 1, 1, 1};
    int32_t changeWord = 0;
    // Cleared when the engine creates its surface.
    uint8_t optionByte = 1;
    // Start-up settings the shell copies from the configuration.
    uint8_t farDistanceOverridden = 0;
    float farDistanceOverride = 0.0f;
    uint8_t shadowsOff = 0;
    uint8_t postEffectsOff = 0;
    int32_t lightMode = 2;
    float layersDepthBias = 0.0f;
    uint8_t consoleShown = 0;
    uint8_t fpsHidden = 1;

private:
    SmallArray<View*> m_views;
};

// The graphics manager's surfaces, in drawing order (not owned).
SmallArray<ViewSurface*>& GetViewSurfaces();

// The far distance views use when nothing overrides it.
constexpr float kDefaultFarDistance = 1200.0f;

// The graphics side's display switch (on at start).
bool GetDisplaySwitch();
void SetDisplaySwitch(bool on);

} // namespace Graphic
