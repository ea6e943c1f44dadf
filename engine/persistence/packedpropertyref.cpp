#include "engine/persistence/packedpropertyref.h"

#include "engine/object/classmanager.h"
#include "engine/serialization/memorystream.h"
#include "engine/object/object.h"
#include "engine/serialization/serializerbackend.h"

PackedPropertyRef* PackedPropertyRef::Create(uint32_t kind) {
    switch (kind) {
    case 1:
        return new PackedPropertyRefObject();
    case 2:
        return new PackedPropertyRefValue();
    case 3:
        return new PackedPropertyRefPath();
    default:
        return nullptr;
    }
}

bool PackedPropertyRef::Exchange(SerializerBackend* backend) {
    backend->BeginElement("PackedInfo");
    backend->U8(&info.bits);
    backend->EndElement("PackedInfo");
    backend->BeginElement("ObjectID");
    backend->U32(&objectID);
    backend->EndElement("ObjectID");
    if (m_kind >= 2) {
        backend->BeginElement("ClassID");
        backend->U32(&classID);
        backend->EndElement("ClassID");
    }
    if (m_kind <= 2) {
        backend->BeginElement("PropertyID");
        backend->U32(&propertyID);
        backend->EndElement("PropertyID");
        return !backend->HasFailed();
    }
    uint32_t depth = path.GetSize();
    backend->BeginElement("PropertyDepth");
    backend->U32(&depth);
    backend->EndElement("PropertyDepth");
    if (backend->HasFailed())
        return false;
    if (backend->IsReading()) {
        if (depth == 0 || depth > kMaxPathDepth) {
            backend->SetFailed();
            return false;
        }
        path.Clear();
        if (!path.SetSizeUninit(depth))
            return false;
    }
    for (uint32_t i = 0; i < depth; ++i) {
        backend->BeginElement("PropertyIDs");
        backend->U32(&path[i]);
        backend->EndElement("PropertyIDs");
    }
    return !backend->HasFailed();
}

bool PackedPropertyRef::ReadBinary(MemoryStream* stream) {
    if (!stream->Read8(&info.bits) || !stream->Read32(&objectID))
        return false;
    if (m_kind >= 2 && !stream->Read32(&classID))
        return false;
    if (m_kind <= 2)
        return stream->Read32(&propertyID) != 0;
    uint32_t depth = 0;
    if (!stream->Read32(&depth) || depth == 0 || depth > kMaxPathDepth)
        return false;
    path.Clear();
    if (!path.SetSizeUninit(depth))
        return false;
    for (uint32_t i = 0; i < depth; ++i)
        if (!stream->Read32(&path[i]))
            return false;
    return true;
}

bool PackedPropertyRefObject::Resolve(void* object, Resolution* out) const {
    if (!object)
        return false;
    const ClassDescriptor* cls = ClassManager::FindClass(static_cast<Object*>(object)->GetClassID());
    const PropertyDescriptor* property = cls ? ClassDescriptor::FindProperty(cls, propertyID) : nullptr;
    if (!property)
        return false;
    *out = Resolution{object, property};
    return true;
}

bool PackedPropertyRefValue::Resolve(void* object, Resolution* out) const {
    if (!object)
        return false;
    const ClassDescriptor* cls = ClassManager::FindClass(classID);
    const PropertyDescriptor* property = cls ? ClassDescriptor::FindProperty(cls, propertyID) : nullptr;
    if (!property)
        return false;
    *out = Resolution{object, property};
    return true;
}

bool PackedPropertyRefPath::Resolve(void* object, Resolution* out) const {
    if (!object || path.IsEmpty())
        return false;
    ClassID current = classID;
    for (uint32_t i = 0; i < path.GetSize(); ++i) {
        const ClassDescriptor* cls = ClassManager::FindClass(current);
        if (!cls)
            return false;
        const PropertyDescriptor* property = ClassDescriptor::FindProperty(cls, path[i]);
        if (!property)
            return false;
        if (i + 1 == path.GetSize()) {
            *out = Resolution{object, property};
            return true;
        }
        object = property->GetRawAddress(object);
        if (!object)
            return false;
        current = property->valueClassID;
    }
    return false;
}
