#pragma once
// Musgrave's fractal sums over the reference gradient noise: fBm, heterogeneous
// terrain, hybrid multifractal and ridged multifractal. The spectral weights are
// computed when the parameters change, not per sample.

#include "system/math/vector4.h"

#include <cstdint>

class NoiseFractal {
public:
    static constexpr int32_t kMaxOctaves = 31; // weights 0..31

    NoiseFractal(float H, float lacunarity, float octaves);
    // Heterogeneous terrain and hybrid multifractal.
    NoiseFractal(float H, float lacunarity, float octaves, float offset);
    // Ridged multifractal.
    NoiseFractal(float H, float lacunarity, float octaves, float offset, float gain);

    void SetH(float H);
    void SetLacunarity(float lacunarity);
    void SetOctaves(float octaves);
    // Recomputes the weights of octaves 0 .. the octave count.
    void RecomputeWeights() { UpdateWeights(); }

    float FBm(float x) const;
    float FBm(float x, float y) const;
    float FBm(float x, float y, float z) const;
    float HeteroTerrain(float x, float y) const;
    float HeteroTerrain(float x, float y, float z) const;
    float HybridMultifractal(float x, float y) const;
    float HybridMultifractal(float x, float y, float z) const;
    float RidgedMultifractal(float x, float y) const;
    float RidgedMultifractal(float x, float y, float z) const;

    float GetH() const { return m_H; }
    float GetLacunarity() const { return m_lacunarity; }
    float GetOctaves() const { return m_octaves; }
    int32_t GetOctaveCount() const { return m_octaveCount; }
    float GetWeight(int i) const { return m_weights[i]; }

private:
    void UpdateWeights();
    // Whole octaves to sum (never negative) and the fractional octave's share (0 when
    // the octave count was clamped or is negative).
    int32_t Whole() const { return m_octaveCount > 0 ? m_octaveCount : 0; }
    float Fraction() const;
    template <typename Point>
    float SumFBm(Point p) const;
    template <typename Point>
    float SumHeteroTerrain(Point p) const;
    template <typename Point>
    float SumHybrid(Point p) const;
    template <typename Point>
    float SumRidged(Point p) const;

    float m_H;
    float m_lacunarity;
    float m_octaves;
    float m_weights[32] = {};
    int32_t m_octaveCount = 0;
    float m_offsetOrGain = 0.0f; // offset (terrain, hybrid) or gain (ridged)
    float m_ridgedOffset = 0.0f;
};
