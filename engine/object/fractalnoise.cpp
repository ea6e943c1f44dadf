#include "engine/object/fractalnoise.h"

#include "system/math/noise.h"

#include <cmath>

float FractalNoise1(const float* point, float H, float lacunarity, float octaves) {
    // Octave counts come from material data: keep them to what the weight table holds.
    int32_t count = 0;
    if (octaves >= float(FractalNoise::kMaxOctaves))
        count = FractalNoise::kMaxOctaves;
    else if (octaves > 0.0f)
        count = int32_t(octaves);
    float x = *point;
    float sum = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        sum += Noise::Perlin1(x) * powf(lacunarity, -H * float(i));
        x *= lacunarity;
    }
    const float remainder = count == FractalNoise::kMaxOctaves ? 0.0f : octaves - float(count);
    if (std::fabs(remainder) <= 0.0005f || !(remainder < 1.0f))
        return sum;
    return sum + remainder * Noise::Perlin1(x) * powf(lacunarity, -H * float(count));
}

float Noise2(const float* point) { return Noise::Perlin2(point[0], point[1]); }

float Noise3(const float* point) { return Noise::Perlin3(point[0], point[1], point[2]); }

float Noise3OfVector4(const zefVector4& vector) { return Noise::Perlin3(vector.x, vector.y, vector.z); }
