#include "engine/physic/multiinertcomponent.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"

constinit ClassDescriptor MultiInertComponent::s_classDescriptor =
    Engine::DescribeClass<MultiInertComponent>("MultiInertComponent", PhysicComponent::kClassID);

void MultiInertComponent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

Component* MultiInertComponent::GetElement(int32_t index) const {
    if (index < 0 || size_t(index) >= m_elements.size())
        return nullptr;
    return m_elements[size_t(index)].object;
}

void MultiInertComponent::AddElement(Component* element, const PhysKit::Transform& transform) {
    m_elements.push_back(Element{element, transform});
}

PhysKit::Transform MultiInertComponent::GetElementTransform(int32_t index) const {
    if (index < 0 || size_t(index) >= m_elements.size())
        return PhysKit::Transform::Identity();
    return m_elements[size_t(index)].transform;
}
