#pragma once
// Sample points of the fractal sums: scaled by the lacunarity after each octave and
// sampled with the reference gradient noise of their dimension.

#include "system/math/noise.h"

namespace Noise {

struct Point1 {
    float x;
    void Scale(float s) { x *= s; }
    float Sample() const { return Perlin1(x); }
};

struct Point2 {
    float x, y;
    void Scale(float s) {
        x *= s;
        y *= s;
    }
    float Sample() const { return Perlin2(x, y); }
};

struct Point3 {
    float x, y, z;
    void Scale(float s) {
        x *= s;
        y *= s;
        z *= s;
    }
    float Sample() const { return Perlin3(x, y, z); }
};

} // namespace Noise
