#pragma once
// The volume a component fills in its bounding-volume query: a box in world
// axes (kind 0) given by its two corners, or a sphere (kind 1: centre and radius).

#include "system/math/vector4.h"

#include <cstdint>

class BoundingVolume {
public:
    static constexpr uint32_t kBoxWorldAxes = 0;
    static constexpr uint32_t kSphere = 1;

    // A sphere at the origin with radius 1.
    BoundingVolume() : m_first(zefVector4::Zero()), m_second(zefVector4::Set(0.0f, 0.0f, 0.0f, 1.0f)) {}

    uint32_t GetKind() const { return m_kind; }
    void SetKind(uint32_t kind) { m_kind = kind; }
    void SetMin(const zefVector4& v) { m_first = v; }
    void SetMax(const zefVector4& v) { m_second = v; }
    const zefVector4& GetMin() const { return m_first; }
    // Sphere form: the centre is the first vector, the radius the second's fourth word.
    void SetCentre(const zefVector4& v) { m_first = v; }
    void SetRadius(float radius) { m_second.w = radius; }
    const zefVector4& GetCentre() const { return m_first; }
    float GetRadius() const { return m_second.w; }
    const zefVector4& GetMax() const { return m_second; }

private:
    uint32_t m_kind = kSphere;
    zefVector4 m_first;
    zefVector4 m_second;
};
