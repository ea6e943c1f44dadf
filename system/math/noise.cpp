#include "system/math/noise.h"

#include "system/math/cubicsegment.h"
#include "system/math/noisepoint.h"

#include "kestle/random/subtractiverandom.h"

#include <climits>
#include <cmath>

namespace Noise {

namespace {

// The lattice tables, doubled so that sums of two indices need no wrap test. Written
// once by BuildTables before any sampling, read-only afterwards.
uint8_t g_p[2 * kLatticeSize];
float g_g1[2 * kLatticeSize];
float g_g2[2 * kLatticeSize][2];
float g_g3[2 * kLatticeSize][3];

// The float value of 2π, taken to double.
constexpr double kTwoPi = 6.2831854820251465;

float SCurve(float t) { return t * t * (3.0f - 2.0f * t); }

struct Cell {
    int b0, b1;
    float r0, r1;
};

// Truncation towards zero; NaN and coordinates beyond the 32-bit range give INT_MIN (as
// the hardware conversion does) rather than undefined behaviour.
int Truncate(double t) {
    if (!(t > -2147483649.0 && t < 2147483648.0))
        return INT_MIN;
    return static_cast<int>(t);
}

// Reference set-up of one coordinate: shifted by the offset, truncated, masked.
Cell Setup(float v) {
    const float t = v + kLatticeOffset;
    const int i = Truncate(t);
    Cell c;
    c.b0 = i & kLatticeMask;
    c.b1 = (c.b0 + 1) & kLatticeMask;
    c.r0 = t - static_cast<float>(i);
    c.r1 = c.r0 - 1.0f;
    return c;
}

int Floor(float x) { return Truncate(std::floor(static_cast<double>(x))); }

// The lattice index d cells away, wrapping like the table lookups do.
int Step(int x, int d) { return static_cast<int>(static_cast<uint32_t>(x) + static_cast<uint32_t>(d)); }

float At2(const float* q, float rx, float ry) { return rx * q[0] + ry * q[1]; }
float At3(const float* q, float rx, float ry, float rz) { return rx * q[0] + ry * q[1] + rz * q[2]; }

} // namespace

void BuildTables() {
    {
        Kestle::SubtractiveRandom r(kPermutationSeed);
        for (int i = 0; i < kLatticeSize; ++i)
            g_p[i] = static_cast<uint8_t>(i);
        // The index itself is stored at j, not the previous entry at i: the table is no
        // permutation (191 distinct values), and every noise value depends on exactly it.
        for (int i = 0; i < kLatticeSize; ++i) {
            const int j = static_cast<int>(r.NextFloat() * 256.0f) & kLatticeMask;
            g_p[i] = g_p[j];
            g_p[j] = static_cast<uint8_t>(i);
        }
        for (int i = 0; i < kLatticeSize; ++i)
            g_p[kLatticeSize + i] = g_p[i];
    }
    {
        Kestle::SubtractiveRandom r(kValueSeed);
        for (int i = 0; i < kLatticeSize; ++i)
            g_g1[i] = g_g1[kLatticeSize + i] = static_cast<float>(2.0 * r.NextFloat() - 1.0);
    }
    {
        Kestle::SubtractiveRandom r(kGradientSeed);
        for (int i = 0; i < kLatticeSize; ++i) {
            const double z = 2.0 * r.NextFloat() - 1.0;
            const double s = std::sqrt(1.0 - z * z);
            const double phi = r.NextFloat() * kTwoPi;
            const float g3[3] = {static_cast<float>(s * std::cos(phi)), static_cast<float>(s * std::sin(phi)),
                                 static_cast<float>(z)};
            const double psi = r.NextFloat() * kTwoPi;
            const float g2[2] = {static_cast<float>(std::cos(psi)), static_cast<float>(std::sin(psi))};
            for (int k = 0; k < 3; ++k)
                g_g3[i][k] = g_g3[kLatticeSize + i][k] = g3[k];
            for (int k = 0; k < 2; ++k)
                g_g2[i][k] = g_g2[kLatticeSize + i][k] = g2[k];
        }
    }
}

void ReleaseTables() {}

uint8_t Permutation(int i) { return g_p[i]; }
float Value(int i) { return g_g1[i]; }
const float* Gradient2(int i) { return g_g2[i]; }
const float* Gradient3(int i) { return g_g3[i]; }

float Perlin1(float x) {
    const Cell c = Setup(x);
    const float u = c.r0 * g_g1[g_p[c.b0]];
    const float v = c.r1 * g_g1[g_p[c.b1]];
    return Lerp(SCurve(c.r0), u, v);
}

float Perlin2(float x, float y) {
    const Cell cx = Setup(x), cy = Setup(y);
    const int i = g_p[cx.b0], j = g_p[cx.b1];
    const int b00 = g_p[i + cy.b0], b10 = g_p[j + cy.b0], b01 = g_p[i + cy.b1], b11 = g_p[j + cy.b1];
    const float sx = SCurve(cx.r0), sy = SCurve(cy.r0);
    const float a = Lerp(sx, At2(g_g2[b00], cx.r0, cy.r0), At2(g_g2[b10], cx.r1, cy.r0));
    const float b = Lerp(sx, At2(g_g2[b01], cx.r0, cy.r1), At2(g_g2[b11], cx.r1, cy.r1));
    return Lerp(sy, a, b);
}

float Perlin3(float x, float y, float z) {
    const Cell cx = Setup(x), cy = Setup(y), cz = Setup(z);
    const int i = g_p[cx.b0], j = g_p[cx.b1];
    const int b00 = g_p[i + cy.b0], b10 = g_p[j + cy.b0], b01 = g_p[i + cy.b1], b11 = g_p[j + cy.b1];
    const float sx = SCurve(cx.r0), sy = SCurve(cy.r0), sz = SCurve(cz.r0);
    float a = Lerp(sx, At3(g_g3[b00 + cz.b0], cx.r0, cy.r0, cz.r0), At3(g_g3[b10 + cz.b0], cx.r1, cy.r0, cz.r0));
    float b = Lerp(sx, At3(g_g3[b01 + cz.b0], cx.r0, cy.r1, cz.r0), At3(g_g3[b11 + cz.b0], cx.r1, cy.r1, cz.r0));
    const float c = Lerp(sy, a, b);
    a = Lerp(sx, At3(g_g3[b00 + cz.b1], cx.r0, cy.r0, cz.r1), At3(g_g3[b10 + cz.b1], cx.r1, cy.r0, cz.r1));
    b = Lerp(sx, At3(g_g3[b01 + cz.b1], cx.r0, cy.r1, cz.r1), At3(g_g3[b11 + cz.b1], cx.r1, cy.r1, cz.r1));
    const float d = Lerp(sy, a, b);
    return Lerp(sz, c, d);
}

float Improved1(float x) {
    const int fx = Floor(x);
    const int X = fx & kLatticeMask;
    x -= static_cast<float>(fx);
    const int A = g_p[X];
    return Lerp(Fade(x), Grad1(g_p[A], x), Grad1(g_p[A + 1], x - 1.0f));
}

float Improved2(float x, float y) {
    const int fx = Floor(x), fy = Floor(y);
    const int X = fx & kLatticeMask, Y = fy & kLatticeMask;
    x -= static_cast<float>(fx);
    y -= static_cast<float>(fy);
    const float u = Fade(x), v = Fade(y);
    const int A = g_p[X] + Y, B = g_p[X + 1] + Y;
    return Lerp(v, Lerp(u, Grad2(g_p[A], x, y), Grad2(g_p[B], x - 1.0f, y)),
                Lerp(u, Grad2(g_p[A + 1], x, y - 1.0f), Grad2(g_p[B + 1], x - 1.0f, y - 1.0f)));
}

float Improved3(float x, float y, float z) {
    const int fx = Floor(x), fy = Floor(y), fz = Floor(z);
    const int X = fx & kLatticeMask, Y = fy & kLatticeMask, Z = fz & kLatticeMask;
    x -= static_cast<float>(fx);
    y -= static_cast<float>(fy);
    z -= static_cast<float>(fz);
    const float u = Fade(x), v = Fade(y), w = Fade(z);
    const int A = g_p[X] + Y, AA = g_p[A] + Z, AB = g_p[A + 1] + Z;
    const int B = g_p[X + 1] + Y, BA = g_p[B] + Z, BB = g_p[B + 1] + Z;
    return Lerp(w,
                Lerp(v, Lerp(u, Grad3(g_p[AA], x, y, z), Grad3(g_p[BA], x - 1, y, z)),
                     Lerp(u, Grad3(g_p[AB], x, y - 1, z), Grad3(g_p[BB], x - 1, y - 1, z))),
                Lerp(v, Lerp(u, Grad3(g_p[AA + 1], x, y, z - 1), Grad3(g_p[BA + 1], x - 1, y, z - 1)),
                     Lerp(u, Grad3(g_p[AB + 1], x, y - 1, z - 1), Grad3(g_p[BB + 1], x - 1, y - 1, z - 1))));
}

// Lattice sums wrap (only their low 8 bits matter), so they are formed unsigned.
float LatticeValue1(int x) { return g_g1[g_p[static_cast<uint32_t>(x) & kLatticeMask]]; }
float LatticeValue2(int x, int y) {
    return g_g1[g_p[(static_cast<uint32_t>(x) + g_p[static_cast<uint32_t>(y) & kLatticeMask]) & kLatticeMask]];
}
float LatticeValue3(int x, int y, int z) {
    const uint32_t hz = g_p[static_cast<uint32_t>(z) & kLatticeMask];
    const uint32_t hy = g_p[(static_cast<uint32_t>(y) + hz) & kLatticeMask];
    return g_g1[g_p[(static_cast<uint32_t>(x) + hy) & kLatticeMask]];
}

float Value1(float x) {
    const int X = Floor(x);
    const float f = x - static_cast<float>(X);
    return CubicSegment(LatticeValue1(Step(X, -1)), LatticeValue1(X), LatticeValue1(Step(X, 1)), LatticeValue1(Step(X, 2))).Value(f);
}

float Value2(float x, float y) {
    const int X = Floor(x), Y = Floor(y);
    const float fx = x - static_cast<float>(X), fy = y - static_cast<float>(Y);
    float rows[4];
    for (int j = 0; j < 4; ++j) {
        const int yy = Step(Y, j - 1);
        rows[j] = CubicSegment(LatticeValue2(Step(X, -1), yy), LatticeValue2(X, yy), LatticeValue2(Step(X, 1), yy),
                               LatticeValue2(Step(X, 2), yy))
                      .Value(fx);
    }
    return CubicSegment(rows[0], rows[1], rows[2], rows[3]).Value(fy);
}

float Value3(float x, float y, float z) {
    const int X = Floor(x), Y = Floor(y), Z = Floor(z);
    const float fx = x - static_cast<float>(X), fy = y - static_cast<float>(Y), fz = z - static_cast<float>(Z);
    float planes[4];
    for (int k = 0; k < 4; ++k) {
        const int zz = Step(Z, k - 1);
        float rows[4];
        for (int j = 0; j < 4; ++j) {
            const int yy = Step(Y, j - 1);
            rows[j] = CubicSegment(LatticeValue3(Step(X, -1), yy, zz), LatticeValue3(X, yy, zz),
                                   LatticeValue3(Step(X, 1), yy, zz), LatticeValue3(Step(X, 2), yy, zz))
                          .Value(fx);
        }
        planes[k] = CubicSegment(rows[0], rows[1], rows[2], rows[3]).Value(fy);
    }
    return CubicSegment(planes[0], planes[1], planes[2], planes[3]).Value(fz);
}

namespace {

float OctaveWeight(float H, float lacunarity, int i) {
    return static_cast<float>(std::pow(static_cast<double>(lacunarity), -static_cast<double>(H) * i));
}

template <typename Point>
float SumOctaves(Point p, float H, float lacunarity, float octaves) {
    const int n = octaves > 0.0f ? Truncate(octaves) : 0;
    float value = 0.0f;
    for (int i = 0; i < n; ++i) {
        value += p.Sample() * OctaveWeight(H, lacunarity, i);
        p.Scale(lacunarity);
    }
    const float q = octaves - static_cast<float>(n);
    if (std::fabs(q) > 0.0005f && q < 1.0f)
        value += q * p.Sample() * OctaveWeight(H, lacunarity, n);
    return value;
}

} // namespace

float FBm1(float x, float H, float lacunarity, float octaves) {
    return SumOctaves(Point1{x}, H, lacunarity, octaves);
}

float FBm2(float x, float y, float H, float lacunarity, float octaves) {
    return SumOctaves(Point2{x, y}, H, lacunarity, octaves);
}

float FBm3(float x, float y, float z, float H, float lacunarity, float octaves) {
    return SumOctaves(Point3{x, y, z}, H, lacunarity, octaves);
}

} // namespace Noise
