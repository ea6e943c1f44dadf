#include "system/math/pointonsegment2d.h"

#include <cmath>

namespace {

constexpr float kFlatExtent = 1e-4f;   // an axis the segment does not really span
constexpr float kRangeSlack = 0.001f;  // the range widening on a spanned axis
constexpr float kOnLine = 1e-4f;       // the match on the second spanned axis or a flat one

} // namespace

int32_t PointOnSegment2D(const zefVector4& point, float a0x, float a0y, float a1x, float a1y, float* t) {
    *t = -1.0f;
    const float start[2] = {a0x, a0y}, end[2] = {a1x, a1y}, p[2] = {point.x, point.y};
    bool haveParameter = false;
    for (int axis = 0; axis < 2; ++axis) {
        const float s = start[axis], e = end[axis];
        const float lo = s < e ? s : e, hi = s < e ? e : s;
        if (hi - lo > kFlatExtent) {
            if (!(p[axis] < hi + kRangeSlack && p[axis] > lo - kRangeSlack))
                return 0;
            if (!haveParameter) {
                float k = (p[axis] - s) / (e - s);
                k = k < 0.0f ? 0.0f : k > 1.0f ? 1.0f : k;
                *t = k;
                haveParameter = true;
            } else {
                return std::fabs(p[axis] - (s + *t * (e - s))) < kOnLine ? 1 : 0;
            }
        } else if (!(std::fabs(p[axis] - s) < kOnLine)) {
            return 0;
        }
    }
    return 1;
}
