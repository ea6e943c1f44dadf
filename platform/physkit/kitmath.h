#pragma once
// The physics kit's own value types. The kit layer sits below the math library, so it
// has its own vector and transform; callers copy their 16-byte rows in and out.
// Rows follow the engine's layout: rows 0-2 are the images of the x, y and z axes,
// row 3 the translation.

namespace PhysKit {

struct alignas(16) Vector4 {
    float x, y, z, w;
};

struct alignas(16) Transform {
    Vector4 rows[4];

    static Transform Identity() {
        return Transform{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    }
    // The three rotation rows from the unit quaternion (x, y, z, w); row 3 stays.
    void SetRotation(const float quaternion[4]);
    // p (x, y, z) placed by the transform.
    Vector4 TransformPoint(const Vector4& p) const;
    // v (x, y, z) through the rotation rows only.
    Vector4 RotateVector(const Vector4& v) const;
};

} // namespace PhysKit
