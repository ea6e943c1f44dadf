#pragma once
// The solid shapes that small worlds are built from: sphere, box and capsule.

#include "platform/physkit/kitmath.h"
#include "platform/physkit/shape.h"

namespace PhysKit {

class SphereShape : public Shape {
public:
    explicit SphereShape(float radius) : Shape(ShapeType::Sphere), m_radius(radius) {}
    float GetRadius() const { return m_radius; }

private:
    float m_radius;
};

class BoxShape : public Shape {
public:
    explicit BoxShape(const Vector4& halfExtents) : Shape(ShapeType::Box), m_halfExtents(halfExtents) {}
    const Vector4& GetHalfExtents() const { return m_halfExtents; }

private:
    Vector4 m_halfExtents;
};

// A segment a-b swept by the radius.
class CapsuleShape : public Shape {
public:
    CapsuleShape(const Vector4& a, const Vector4& b, float radius)
        : Shape(ShapeType::Capsule), m_a(a), m_b(b), m_radius(radius) {}
    const Vector4& GetVertex(int i) const { return i == 0 ? m_a : m_b; }
    float GetRadius() const { return m_radius; }

private:
    Vector4 m_a, m_b;
    float m_radius;
};

} // namespace PhysKit
