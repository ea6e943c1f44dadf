#include "graphic/worldambiance.h"

#include <cmath>

namespace {
constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;
}

zefVector4 WorldAmbiance::GetShadowLightDirection() {
    const double e = double(elevation > minimumElevation ? elevation : minimumElevation) * kDegreesToRadians;
    const double a = double(azimuth) * kDegreesToRadians;
    const zefVector4 d = zefVector4::Set(float(std::sin(a) * std::cos(e)), float(std::cos(a) * std::cos(e)),
                                         float(std::sin(e)), 0.0f);
    const float dot = d.x * lastDirection.x + d.y * lastDirection.y + d.z * lastDirection.z;
    if (1.0f - std::fabs(dot) > turnThreshold)
        lastDirection = d;
    return lastDirection;
}
