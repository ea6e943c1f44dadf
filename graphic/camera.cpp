#include "graphic/camera.h"

#include <cmath>

bool Camera::ProjectPoint(const Camera* camera, float x, float y, float z, zefVector4* projected) {
    const zefVector4 p = camera->m_viewProjection.Transform4(zefVector4::Set(x, y, z, 1.0f));
    if (std::fabs(p.w) <= 0.0005f) {
        *projected = zefVector4::Set(0.0f, 0.0f, 0.0f, 1.0f);
        return false;
    }
    *projected = zefVector4::Set(p.x / p.w, p.y / p.w, p.z / p.w, 1.0f);
    return std::fabs(projected->x) <= 1.0f && std::fabs(projected->y) <= 1.0f && std::fabs(projected->z) <= 1.0f;
}
