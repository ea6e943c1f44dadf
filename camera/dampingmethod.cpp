#include "camera/dampingmethod.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "kestle/file/binaryreadstream.h"

#include <cstddef>

// Reflected members are located by offset in classes with a virtual table.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

PropertyDescriptor SpringDampingMethod::s_properties[1] = {
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("DampingFactor"), 0, PropertyDescriptor::MakeTypeWord(kTypeFloat),
     PropertyDescriptor::MakeLocation(offsetof(SpringDampingMethod, m_dampingFactor)), nullptr, nullptr, 0},
};

constinit ClassDescriptor DampingMethod::s_classDescriptor =
    Engine::DescribeClass<DampingMethod>("DampingMethod", ManagedObject::kClassID, ClassDescriptor::kAbstract);
constinit ClassDescriptor SpringDampingMethod::s_classDescriptor = Engine::DescribeClass<SpringDampingMethod>(
    "SpringDampingMethod", DampingMethod::kClassID, 0, SpringDampingMethod::s_properties, 1);

void DampingMethod::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void SpringDampingMethod::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

// An abstract method has nothing to copy into a new object.
Object* DampingMethod::Clone(Object* destination) const {
    if (destination)
        CopyDampingPart(static_cast<DampingMethod*>(destination));
    return destination;
}

void SpringDampingMethod::LoadBinary(BinaryReadStream* stream) {
    DampingMethod::LoadBinary(stream);
    float factor = 0.0f;
    if (stream->ReadValue(factor))
        m_dampingFactor = factor;
}

Object* SpringDampingMethod::Clone(Object* destination) const {
    SpringDampingMethod* copy =
        destination ? static_cast<SpringDampingMethod*>(destination)
                    : static_cast<SpringDampingMethod*>(Engine::CreateInstance<SpringDampingMethod>(0, nullptr));
    if (!copy)
        return nullptr;
    CopyDampingPart(copy);
    copy->m_dampingFactor = m_dampingFactor;
    return copy;
}
