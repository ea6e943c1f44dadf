#pragma once
// A surface the graphics manager draws views onto. Each view shows one world through
// a camera: its frustum planes, projection, camera position and field of view, and two
// values the entity culling reads. A surface that cannot be drawn (a window surface
// missing a handle) answers true to its skip test.

#include "kestle/containers/smallarray.h"
#include "system/math/vector4.h"

class World;

namespace Graphic {

struct View {
    World* world = nullptr;
    zefVector4 frustumPlanes[6];
    zefVector4 cameraPosition = zefVector4::Zero();
    float fieldOfView = 0.0f;
    float cullingValues[2] = {0.0f, 0.0f};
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

private:
    SmallArray<View*> m_views;
};

// The graphics manager's surfaces, in drawing order (not owned).
SmallArray<ViewSurface*>& GetViewSurfaces();

// The graphics side's display switch (on at start).
bool GetDisplaySwitch();
void SetDisplaySwitch(bool on);

} // namespace Graphic
