#include "engine/object/genericobject.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/initializer.h"

constinit ClassDescriptor GenericObject::s_classDescriptor = [] {
    return Engine::DescribeClass<GenericObject>("GenericObject", ManagedObject::kClassID,
                                                ClassDescriptor::kDynamicProperties);
}();

void GenericObject::RegisterClass() {
    const GenericObject probe;
    s_classDescriptor.dynamicPropertiesOffset = probe.GetPropertiesOffset();
    ClassManager::RegisterClass(&s_classDescriptor);
}

GenericObject::GenericObject() { properties.SetOwnerOffset(GetPropertiesOffset()); }

uint32_t GenericObject::GetPropertiesOffset() const {
    return uint32_t(reinterpret_cast<const char*>(&properties) - reinterpret_cast<const char*>(this));
}

GenericObject::GenericObject(const GenericObject& other) : ManagedObject() {
    properties.SetOwnerOffset(GetPropertiesOffset());
    *this = other;
}

GenericObject& GenericObject::operator=(const GenericObject& other) {
    if (&other == this)
        return *this;
    ObjectClassID = other.ObjectClassID;
    ObjectIDValue = other.ObjectIDValue;
    FatherID = other.FatherID;
    Type = other.Type;
    PtrStatus = other.PtrStatus;
    classVersions = other.classVersions;
    properties.Assign(other.properties);
    return *this;
}

Object* GenericObject::Clone(Object* destination) const {
    GenericObject* copy = static_cast<GenericObject*>(destination);
    if (!copy) {
        void* memory = Engine::AllocateObjectStorage(sizeof(GenericObject), alignof(GenericObject));
        if (!memory)
            return nullptr;
        copy = new (memory) GenericObject();
    }
    ManagedObject::Clone(copy);
    *copy = *this;
    return copy;
}

void GenericObject::Detach() {
    properties.Detach();
    ManagedObject::Detach();
}

bool GenericObject::SetClassVersions(const ClassVersion* list, uint32_t count) {
    SmallArray<ClassVersion> copy;
    if (count && !copy.Reserve(count))
        return false;
    for (uint32_t i = 0; i < count; ++i)
        copy.PushBack(list[i]);
    classVersions = std::move(copy);
    return true;
}
