#pragma once
// A world's ambiance: among much else, the sun's azimuth and elevation from which the
// shadow light direction is derived. The direction returned only moves once the sun
// has turned away from it by more than the turn threshold.

#include "system/math/vector4.h"

class WorldAmbiance {
public:
    // Degrees.
    float azimuth = 0.0f;
    float elevation = 45.0f;
    float minimumElevation = 0.0f;
    zefVector4 lastDirection = zefVector4::Zero();
    float turnThreshold = 0.0f;

    zefVector4 GetShadowLightDirection();
    void Stop() {}
};
