#include "camera/cameramodifier.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "kestle/file/binaryreadstream.h"

constinit ClassDescriptor CameraModifier::s_classDescriptor =
    Engine::DescribeClass<CameraModifier>("CameraModifier", ManagedObject::kClassID, ClassDescriptor::kAbstract);

void CameraModifier::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

// An abstract modifier has nothing to copy into a new object.
Object* CameraModifier::Clone(Object* destination) const {
    if (destination)
        CopyModifierPart(static_cast<CameraModifier*>(destination));
    return destination;
}

void CameraModifier::LoadBinary(BinaryReadStream* stream) {
    ManagedObject::LoadBinary(stream);
    uint8_t enabled = 0;
    if (stream->ReadValue(enabled))
        m_enabled = enabled != 0;
}

void CameraModifier::CopyModifierPart(CameraModifier* copy) const {
    ManagedObject::Clone(copy);
    copy->m_enabled = m_enabled;
}
