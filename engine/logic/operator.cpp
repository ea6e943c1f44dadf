#include "engine/logic/operator.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "kestle/memory/memalloc.h"

constinit ClassDescriptor Operator::s_classDescriptor =
    Engine::DescribeClass<Operator>("Operator", ManagedObject::kClassID, ClassDescriptor::kAbstract);

void DestroyOwnedObject(Object* object) {
    if (!object)
        return;
    object->~Object();
    System::Memory::FreeObjectStorageAuto(object);
}

Operator::~Operator() {
    if (m_auxiliary) {
        DestroyOwnedObject(m_auxiliary);
        m_auxiliary = nullptr;
    }
}

void Operator::RegisterClass() {
    ClassManager::RegisterClass(&s_classDescriptor);
    ClassManager::AddClassAlias(kClassID, kAliasID);
}

void RegisterOperatorClass() { Operator::RegisterClass(); }
