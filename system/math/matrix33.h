#pragma once
// 3x3 matrix kept for storage: three rows of three floats, element (r, c) is float 3r + c.

#include "system/math/vector3.h"

struct zefMatrix33 {
    zefVector3 row[3];

    float Get(int r, int c) const { return row[r][c]; }
};
