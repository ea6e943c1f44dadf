#include "system/curves/splinetestcomponent.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"

#include <cstddef>

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

PropertyDescriptor SplineTestComponent::s_properties[1] = {
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("SplineCurve"), SplineCurve::kClassID,
     PropertyDescriptor::MakeTypeWord(kTypeObject),
     PropertyDescriptor::MakeLocation(offsetof(SplineTestComponent, m_curve)), nullptr, nullptr, 0},
};

constinit ClassDescriptor SplineTestComponent::s_classDescriptor = Engine::DescribeClass<SplineTestComponent>(
    "SplineTestComponent", Component::kClassID, SplineTestComponent::kClassFlags, SplineTestComponent::s_properties, 1);

void SplineTestComponent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

Object* SplineTestComponent::Clone(Object* destination) const {
    SplineTestComponent* copy = static_cast<SplineTestComponent*>(destination);
    if (!copy) {
        copy = static_cast<SplineTestComponent*>(Engine::CreateInstance<SplineTestComponent>(0, nullptr));
        if (!copy)
            return nullptr;
    }
    CopyComponentPart(copy);
    m_curve.Clone(&copy->m_curve);
    return copy;
}

void SplineTestComponent::Detach() {
    m_curve.Detach();
    Component::Detach();
}
