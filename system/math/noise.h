#pragma once
// Deterministic lattice noise of one, two and three variables: the reference gradient
// noise (lattice 256, offset 4096, s-curve 3t² - 2t³), the improved noise (quintic
// fade, gradients from hash bits) and Catmull-Rom value noise. All three read one set
// of tables, built at start-up from fixed seeds so that every run gives the same noise;
// afterwards every function is a pure read and may run on any thread.

#include "system/math/vector3.h"
#include "system/math/vector4.h"

#include <cstdint>

namespace Noise {

constexpr int kLatticeSize = 256;
constexpr int kLatticeMask = 255;
// The reference noise shifts coordinates by this much; it is continuous down to -4096.
constexpr float kLatticeOffset = 4096.0f;
// Table seeds: the permutation and the gradients use one, the values the other.
constexpr int32_t kPermutationSeed = 84;
constexpr int32_t kValueSeed = 42;
constexpr int32_t kGradientSeed = 84;

// Start-up step; the matching shutdown hook has nothing to release.
void BuildTables();
void ReleaseTables();

// Table access (entries 0..511; the second half repeats the first).
uint8_t Permutation(int i);
float Value(int i);
const float* Gradient2(int i);
const float* Gradient3(int i);

float Perlin1(float x);
float Perlin2(float x, float y);
float Perlin3(float x, float y, float z);
inline float Perlin3(const zefVector3& p) { return Perlin3(p.x, p.y, p.z); }
inline float Perlin3(const zefVector4& p) { return Perlin3(p.x, p.y, p.z); }

float Improved1(float x);
float Improved2(float x, float y);
float Improved3(float x, float y, float z);
inline float Improved3(const zefVector3& p) { return Improved3(p.x, p.y, p.z); }
inline float Improved3(const zefVector4& p) { return Improved3(p.x, p.y, p.z); }

float Value1(float x);
float Value2(float x, float y);
float Value3(float x, float y, float z);
inline float Value3(const zefVector3& p) { return Value3(p.x, p.y, p.z); }
inline float Value3(const zefVector4& p) { return Value3(p.x, p.y, p.z); }

// 6t⁵ - 15t⁴ + 10t³.
inline float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }
inline float Lerp(float t, float a, float b) { return a + t * (b - a); }
inline float Grad1(int h, float x) { return (h & 1) ? -x : x; }
inline float Grad2(int h, float x, float y) { return ((h & 1) ? -x : x) + ((h & 2) ? -y : y); }
inline float Grad3(int h, float x, float y, float z) {
    h &= 15;
    const float u = h < 8 ? x : y;
    const float v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}

float LatticeValue1(int x);
float LatticeValue2(int x, int y);
float LatticeValue3(int x, int y, int z);

// fBm without a record: octave i weighs lacunarity^(-H·i), computed on the spot.
float FBm1(float x, float H, float lacunarity, float octaves);
float FBm2(float x, float y, float H, float lacunarity, float octaves);
float FBm3(float x, float y, float z, float H, float lacunarity, float octaves);

} // namespace Noise
