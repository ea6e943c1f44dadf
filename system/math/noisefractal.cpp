#include "system/math/noisefractal.h"

#include "system/math/noisepoint.h"

#include <cmath>

NoiseFractal::NoiseFractal(float H, float lacunarity, float octaves)
    : m_H(H), m_lacunarity(lacunarity), m_octaves(octaves) {
    SetOctaves(octaves);
}

NoiseFractal::NoiseFractal(float H, float lacunarity, float octaves, float offset)
    : NoiseFractal(H, lacunarity, octaves) {
    m_offsetOrGain = offset;
}

NoiseFractal::NoiseFractal(float H, float lacunarity, float octaves, float offset, float gain)
    : NoiseFractal(H, lacunarity, octaves) {
    m_ridgedOffset = offset;
    m_offsetOrGain = gain;
}

void NoiseFractal::SetH(float H) {
    m_H = H;
    UpdateWeights();
}

void NoiseFractal::SetLacunarity(float lacunarity) {
    m_lacunarity = lacunarity;
    UpdateWeights();
}

void NoiseFractal::SetOctaves(float octaves) {
    m_octaves = octaves;
    // The weights hold octaves 0..31. Beyond that the count is clamped; a negative count
    // other than -1 (which leaves the weights as they are), and NaN, mean no octaves.
    int32_t count;
    if (octaves >= static_cast<float>(kMaxOctaves))
        count = kMaxOctaves;
    else if (octaves > -2.0f)
        count = static_cast<int32_t>(octaves);
    else
        count = 0;
    m_octaveCount = count;
    UpdateWeights();
}

void NoiseFractal::UpdateWeights() {
    if (m_octaveCount < 0)
        return;
    for (int32_t i = 0; i <= m_octaveCount; ++i)
        m_weights[i] =
            static_cast<float>(std::pow(static_cast<double>(m_lacunarity), -static_cast<double>(m_H) * i));
}

float NoiseFractal::Fraction() const {
    if (m_octaveCount < 0)
        return 0.0f;
    const float q = m_octaves - static_cast<float>(m_octaveCount);
    return q < 1.0f && q > -1.0f ? q : 0.0f;
}

template <typename Point>
float NoiseFractal::SumFBm(Point p) const {
    const int32_t n = Whole();
    float value = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        value += p.Sample() * m_weights[i];
        p.Scale(m_lacunarity);
    }
    const float q = Fraction();
    if (std::fabs(q) > 0.0005f)
        value += q * p.Sample() * m_weights[n];
    return value;
}

template <typename Point>
float NoiseFractal::SumHeteroTerrain(Point p) const {
    const float offset = m_offsetOrGain;
    const int32_t n = Whole();
    float value = offset + p.Sample();
    p.Scale(m_lacunarity);
    int32_t i = 1;
    for (; i < n; ++i) {
        float increment = p.Sample() + offset;
        increment *= m_weights[i];
        increment *= value;
        value += increment;
        p.Scale(m_lacunarity);
    }
    const float q = Fraction();
    if (q != 0.0f) {
        const float increment = (p.Sample() + offset) * m_weights[n];
        value += q * increment * value;
    }
    return value;
}

template <typename Point>
float NoiseFractal::SumHybrid(Point p) const {
    const float offset = m_offsetOrGain;
    const int32_t n = Whole();
    float result = (p.Sample() + offset) * m_weights[0];
    float weight = result;
    p.Scale(m_lacunarity);
    for (int32_t i = 1; i < n; ++i) {
        if (weight > 1.0f)
            weight = 1.0f;
        const float signal = (p.Sample() + offset) * m_weights[i];
        result += weight * signal;
        weight *= signal;
        p.Scale(m_lacunarity);
    }
    const float q = Fraction();
    if (q != 0.0f)
        result += q * p.Sample() * m_weights[n];
    return result;
}

template <typename Point>
float NoiseFractal::SumRidged(Point p) const {
    const float offset = m_ridgedOffset, gain = m_offsetOrGain;
    const int32_t n = Whole();
    float signal = offset - std::fabs(p.Sample());
    signal *= signal;
    float result = signal;
    for (int32_t i = 1; i < n; ++i) {
        p.Scale(m_lacunarity);
        float weight = signal * gain;
        weight = weight > 1.0f ? 1.0f : (weight < 0.0f ? 0.0f : weight);
        signal = offset - std::fabs(p.Sample());
        signal *= signal;
        signal *= weight;
        result += signal * m_weights[i];
    }
    return result;
}

float NoiseFractal::FBm(float x) const { return SumFBm(Noise::Point1{x}); }
float NoiseFractal::FBm(float x, float y) const { return SumFBm(Noise::Point2{x, y}); }
float NoiseFractal::FBm(float x, float y, float z) const { return SumFBm(Noise::Point3{x, y, z}); }
float NoiseFractal::HeteroTerrain(float x, float y) const { return SumHeteroTerrain(Noise::Point2{x, y}); }
float NoiseFractal::HeteroTerrain(float x, float y, float z) const {
    return SumHeteroTerrain(Noise::Point3{x, y, z});
}
float NoiseFractal::HybridMultifractal(float x, float y) const { return SumHybrid(Noise::Point2{x, y}); }
float NoiseFractal::HybridMultifractal(float x, float y, float z) const {
    return SumHybrid(Noise::Point3{x, y, z});
}
float NoiseFractal::RidgedMultifractal(float x, float y) const { return SumRidged(Noise::Point2{x, y}); }
float NoiseFractal::RidgedMultifractal(float x, float y, float z) const {
    return SumRidged(Noise::Point3{x, y, z});
}
