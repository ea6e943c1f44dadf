#pragma once
// The least of a render camera that the effect graphs need: its view-projection
// matrix and the projection of a world point through it.

#include "system/math/matrix44.h"
#include "system/math/vector4.h"

class Camera {
public:
    void SetViewProjection(const zefMatrix44& matrix) { m_viewProjection = matrix; }
    const zefMatrix44& GetViewProjection() const { return m_viewProjection; }

    // (x, y, z, 1) times the view-projection, divided by w. When |w| <= 0.0005
    // the result is (0, 0, 0, 1) and false; otherwise true only when x, y and z
    // all lie within [-1, 1].
    static bool ProjectPoint(const Camera* camera, float x, float y, float z, zefVector4* projected);

private:
    zefMatrix44 m_viewProjection = *zefMatrix44::Identity();
};
