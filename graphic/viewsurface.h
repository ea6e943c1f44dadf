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
    virtual ~ViewSurface() = default;
    virtual bool IsSkipped() const { return false; }
    SmallArray<View*>& GetViews() { return m_views; }

private:
    SmallArray<View*> m_views;
};

// The graphics manager's surfaces, in drawing order (not owned).
SmallArray<ViewSurface*>& GetViewSurfaces();

} // namespace Graphic
