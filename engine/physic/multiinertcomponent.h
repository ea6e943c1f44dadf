#pragma once
// A physics component of many inert bodies. Each element (a sub-shape of its kit
// body, found by shape key) has an object of its own that contacts are reported
// against, and a kit transform.

#include "engine/physic/physiccomponent.h"

#include <vector>

class MultiInertComponent : public PhysicComponent {
    KV_REFLECTED_CLASS(MultiInertComponent)

public:
    MultiInertComponent() = default;

    // The element's object, null outside the table. Objects are not owned.
    Component* GetElement(int32_t index) const;
    uint32_t GetElementCount() const { return uint32_t(m_elements.size()); }
    void AddElement(Component* element, const PhysKit::Transform& transform);
    // The element's kit transform; the identity outside the table.
    PhysKit::Transform GetElementTransform(int32_t index) const;

private:
    struct Element {
        Component* object;
        PhysKit::Transform transform;
    };
    std::vector<Element> m_elements;
};
