#pragma once
// Fractal noise helpers of the materials' procedural operators: the fBm
// parameter record and the noise basis for points of two to four components.

#include "system/math/noisefractal.h"
#include "system/math/vector4.h"

#include <cstdint>

// The record keeps its per-octave weights in a 32-entry table, so at most 31
// octaves are summed whatever the data asks for.
using FractalNoiseParams = NoiseFractal;

namespace FractalNoise {
constexpr int32_t kMaxOctaves = NoiseFractal::kMaxOctaves;
}

// The one-dimensional fBm sum at *point; octaves above 31 count as 31.
float FractalNoise1(const float* point, float H, float lacunarity, float octaves);
float Noise2(const float* point);
float Noise3(const float* point);
float Noise3OfVector4(const zefVector4& vector);
