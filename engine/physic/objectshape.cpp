#include "engine/physic/objectshape.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "platform/physkit/shape.h"

constinit ClassDescriptor ObjectShape::s_classDescriptor =
    Engine::DescribeClass<ObjectShape>("ObjectShape", ManagedObject::kClassID);

void ObjectShape::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

ObjectShape::ObjectShape(const ObjectShape& other) : ManagedObject(other) { SetKitShape(other.m_kitShape); }

ObjectShape::~ObjectShape() { SetKitShape(nullptr); }

void ObjectShape::SetKitShape(const PhysKit::Shape* shape) {
    if (shape != nullptr)
        shape->AddReference();
    if (m_kitShape != nullptr)
        m_kitShape->RemoveReference();
    m_kitShape = shape;
}
