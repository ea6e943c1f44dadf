#pragma once
// Catmull-Rom segment through four evenly spaced samples a, b, c, d; it runs from b at
// t = 0 to c at t = 1.

struct CubicSegment {
    float c0, c1, c2, c3;

    CubicSegment(float a, float b, float c, float d)
        : c0(b), c1((c - a) * 0.5f), c2(a - 2.5f * b + 2.0f * c - 0.5f * d), c3((3.0f * (b - c) + d - a) * 0.5f) {}

    // value = c0 + c1·t + c2·t² + c3·t³, slope = its derivative; either output may be null.
    void Evaluate(float t, float* value, float* slope) const {
        if (value)
            *value = c0 + t * (c1 + t * (c2 + t * c3));
        if (slope)
            *slope = c1 + t * (2.0f * c2 + t * 3.0f * c3);
    }
    float Value(float t) const {
        float v;
        Evaluate(t, &v, nullptr);
        return v;
    }
};
