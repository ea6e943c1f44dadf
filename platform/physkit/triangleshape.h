#pragma once
// A triangle of three vertices in its body's frame. A new triangle has radius 0,
// welding info 0, welding type 6, no extrusion and a zero extrusion vector.

#include "platform/physkit/kitmath.h"
#include "platform/physkit/shape.h"

#include <cstdint>

namespace PhysKit {

class TriangleShape : public Shape {
public:
    static constexpr uint8_t kDefaultWeldingType = 6;

    TriangleShape() : Shape(ShapeType::Triangle) {}
    TriangleShape(const Vector4& a, const Vector4& b, const Vector4& c) : TriangleShape() {
        m_vertices[0] = a;
        m_vertices[1] = b;
        m_vertices[2] = c;
    }

    // i is 0, 1 or 2.
    const Vector4& GetVertex(int i) const { return m_vertices[i]; }
    void SetVertex(int i, const Vector4& v) { m_vertices[i] = v; }
    float GetRadius() const { return m_radius; }
    uint16_t GetWeldingInfo() const { return m_weldingInfo; }
    uint8_t GetWeldingType() const { return m_weldingType; }
    bool IsExtruded() const { return m_extruded; }
    const Vector4& GetExtrusion() const { return m_extrusion; }

private:
    Vector4 m_vertices[3] = {};
    float m_radius = 0.0f;
    uint16_t m_weldingInfo = 0;
    uint8_t m_weldingType = kDefaultWeldingType;
    bool m_extruded = false;
    Vector4 m_extrusion = {};
};

} // namespace PhysKit
