#pragma once
// Whether a point lies on a segment in the ground plane (x and y), with the parameter
// of the point along it. Shared by the animation side and the 2D segment geometry; it
// lives with the math library so that both layers can reach it.

#include "system/math/vector4.h"

#include <cstdint>

// Sets *t to -1 first; per axis x then y: an axis on which the segment extends more
// than 1e-4 needs the point inside its range widened by 0.001, the first such axis sets
// *t = (point - start) / (end - start) clamped to 0..1, a later one needs the point
// within 1e-4 of the interpolation at *t (success at once); a flat axis needs the point
// within 1e-4 of the start. Returns 1 on success, 0 on failure (*t may then hold a
// parameter computed before the failing axis).
int32_t PointOnSegment2D(const zefVector4& point, float a0x, float a0y, float a1x, float a1y, float* t);
