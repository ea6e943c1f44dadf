#pragma once
// The block a world's culling preparation writes once per frame and every entity's
// culling-flag update reads.

#include "system/math/vector4.h"

#include <cstdint>

struct CullingParameters {
    zefVector4 cameraPosition = zefVector4::Zero();
    // The light direction times -32 (w 0), or zero.
    zefVector4 shadowOffset = zefVector4::Zero();
    // The world's six frustum planes (a, b, c, d with a·x + b·y + c·z + d >= 0 inside).
    const zefVector4* frustum = nullptr;
    float fieldOfView = 0.0f;
    // tan(field of view / 2) * 2.414213.
    float screenFactor = 0.0f;
    // Copied from the view surface that shows the world.
    float surfaceValues[2] = {0.0f, 0.0f};
    float squaredCameraMotion = 0.0f;
    uint8_t sizeCulling = 0;
    float squaredNearLimit = 0.0f;
    float squaredFarLimit = 0.0f;
    // A culling layer (0-7) takes part in size culling only when its bit is set.
    uint8_t layerMask = 255;
};
