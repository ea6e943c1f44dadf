// Object serializer: links to other objects (handles, references, object pointers, placeholders) and their queueing.
#include "engine/serialization/objectserializer.h"

#include "engine/serialization/objectserializerinternal.h"
#include "engine/object/classmanager.h"
#include "engine/object/dynamicpropertiesset.h"
#include "engine/object/genericobject.h"
#include "engine/object/classfactory.h"
#include "engine/object/handle.h"
#include "engine/object/handlemanager.h"
#include "engine/fastload/loading.h"
#include "engine/fastload/loadblockallocator.h"
#include "kestle/containers/lstring.h"
#include "engine/object/managedobject.h"
#include "engine/object/object.h"
#include "engine/serialization/objectlinkqueue.h"
#include "engine/object/objectmanager.h"
#include "engine/fastload/partialserializationinfo.h"
#include "engine/object/propertyaccessor.h"
#include "engine/object/propertyarrayaccessor.h"
#include "engine/serialization/propertyconversion.h"
#include "engine/serialization/serializerbackend.h"
#include "engine/serialization/serializerfilter.h"
#include "kestle/containers/bigarray.h"
#include "kestle/containers/string.h"
#include "kestle/memory/engineallocators.h"
#include "kestle/memory/memalloc.h"
#include "kestle/memory/profiler.h"
#include "system/math/crc32.h"
#include "system/math/matrix33.h"
#include "system/math/matrix44.h"
#include "system/math/quaternion.h"
#include "system/math/vector2.h"
#include "system/math/vector3.h"
#include "system/math/vector4.h"
#include <cstdio>
#include <cstring>
#include <new>

using namespace ObjectSerializerInternal;

void ObjectSerializer::QueueLink(int32_t kind, ObjectID id, void* target, const PropertyDescriptor* descriptor,
                                 ClassID expected, bool pointer) {
    ObjectLinkQueue* queue = ObjectLinkQueue::Get();
    if (!queue || !queue->GetTopFrame())
        return;
    const uint8_t flag = uint8_t((descriptor->flags >> 22) & 0x301);
    if (pointer)
        queue->QueuePointerRequest(kind, id, target, flag, m_state.currentObjectID, expected, m_state.currentClassID,
                                   descriptor->propertyID, m_state.ownerValue, m_state.currentClassID);
    else
        queue->QueueRequest(kind, id, target, flag, m_state.currentObjectID, expected, m_state.currentClassID,
                            descriptor->propertyID, m_state.ownerValue, m_state.currentClassID);
}

void ObjectSerializer::ExchangeHeldID(const ManagedObject* held, ObjectID* id, const PropertyDescriptor* descriptor) {
    if (m_mode == 1) {
        uint32_t classID = held ? held->GetClassID() : descriptor->valueClassID;
        m_backend->BeginElement("ClassID");
        m_backend->U32(&classID);
        m_backend->EndElement("ClassID");
    }
    m_backend->BeginElement("Value");
    m_backend->U32(id);
    m_backend->EndElement("Value");
}

template <typename Holder>
ObjectID ObjectSerializer::RebindHolder(Holder* value, ObjectID id) {
    id = ReadIDFixup(id);
    if (id != value->GetObjectID() && !Failed()) {
        if (id == 0)
            value->Release();
        else if (HandleManager::Get())
            value->Acquire(id, nullptr);
    }
    return id;
}

bool ObjectSerializer::HandleProperty(Handle* value, const PropertyDescriptor* descriptor) {
    if (!ShouldSerialize(descriptor))
        return false;
    const bool reading = IsReading();
    ObjectID id = 0;
    if (!reading) {
        id = value->GetObjectID();
        if (IsTransient(id) && m_mode != 1)
            id = 0;
        if (m_idMode == 2)
            id = 0;
    }
    if (!BeginProperty(descriptor))
        return false;
    ExchangeHeldID(value->GetRaw(), &id, descriptor);
    EndProperty();
    if (reading)
        id = RebindHolder(value, id);
    m_lastObjectID = id;
    if (!reading && m_mode == 0 && id != 0 && (descriptor->flags & kWriteHandleTarget)) {
        const ClassDescriptor* declared = ClassManager::FindClass(descriptor->valueClassID);
        if (declared && declared->HasFlag(ClassDescriptor::kDataObject))
            QueueLink(kLinkHandle, id, value, descriptor, descriptor->valueClassID, false);
    }
    return !Failed();
}

bool ObjectSerializer::InlineObject(Object** slot, const PropertyDescriptor* descriptor, bool asDeclared) {
    const SerializerObjectState saved = m_state;
    // The object's own members count for the object, not for this value.
    const uint32_t savedCreated = m_objectsCreated;
    const uint32_t savedNamed = m_objectsNamed;
    m_lastCreated = nullptr;
    m_state.headerState = 1;
    if (descriptor->flags & PropertyDescriptor::kNotFromBlock)
        m_state.flags &= uint8_t(~kFromLoadBlock);
    bool done = true;
    if (m_embedObjects && (IsReading() || *slot)) {
        if (asDeclared) {
            const ClassDescriptor* d = ClassManager::FindClass(descriptor->valueClassID);
            done = SerializeObjectAs(slot, d ? d->serialize : nullptr, descriptor->valueClassID, true);
        } else {
            done = SerializeObject(slot, nullptr);
        }
    }
    const uint8_t compact = m_state.flags & kCompactArray;
    m_state = saved;
    m_objectsCreated = savedCreated;
    m_objectsNamed = savedNamed;
    if (IsReading() && *slot)
        ++(*slot == m_lastCreated ? m_objectsCreated : m_objectsNamed);
    m_lastCreated = nullptr;
    // An element object that could not be created leaves a null entry; the
    // enclosing dynamic array of pointers is compacted when it ends.
    const PropertyDescriptor* current = m_state.currentProperty;
    if (compact && current && IsDynamicArray(current->GetType()) && !current->IsBitField()) {
        const uint32_t element = current->GetElementTypeField();
        if (element == kTypeObjectPtr || element == kTypeBaseObjectPtr)
            m_state.flags |= kCompactArray;
    }
    return done;
}

bool ObjectSerializer::ReferenceProperty(Reference* value, const PropertyDescriptor* descriptor) {
    const bool reading = IsReading();
    ObjectID id = 0;
    if (!reading) {
        id = value->GetObjectID();
        if (IsTransient(id) && m_mode != 1)
            id = 0;
        if (m_idMode == 2 || (m_state.flags & kForceNull))
            id = 0;
    }
    if (!ShouldSerialize(descriptor) || !BeginProperty(descriptor))
        return false;
    int32_t status = kPtrByID;
    if (m_state.version >= 7 && (m_mode == 0 || m_mode == 3)) {
        if (!reading)
            status = id == 0 ? kPtrNull
                             : ((descriptor->flags & PropertyDescriptor::kOwnsReference) && m_mode == 0 ? kPtrInline
                                                                                                        : kPtrDataByID);
        uint8_t byte = uint8_t(status);
        m_backend->BeginElement("PtrStatus");
        m_backend->U8(&byte);
        m_backend->EndElement("PtrStatus");
        status = byte;
    }
    if (status == kPtrInline || status == 4) {
        Object* object = reading ? nullptr : value->GetRaw();
        InlineObject(&object, descriptor, false);
        if (reading && object && value->IsNull() && IsManaged(object) && HandleManager::Get())
            *value = Reference(static_cast<ManagedObject*>(object));
        EndProperty();
        return !Failed();
    }
    ExchangeHeldID(value->GetRaw(), &id, descriptor);
    if (m_mode == 0)
        EndProperty();
    if (reading)
        id = RebindHolder(value, id);
    m_lastObjectID = id;
    if ((m_mode == 0 || m_mode == 3) && id != 0 && !Failed() &&
        !(m_filter && m_filter->ShouldSkipReferenceLink(m_state, id)))
        QueueLink(kLinkReference, id, value, descriptor, descriptor->valueClassID, false);
    return !Failed();
}

int32_t ObjectSerializer::PointerStatus(const Object* target, const ClassDescriptor* targetClass,
                                        const PropertyDescriptor* descriptor) {
    const bool reading = IsReading();
    const bool owned = (descriptor->flags & (PropertyDescriptor::kOwnsPointer | PropertyDescriptor::kOwnsReference)) != 0;
    int32_t status = kPtrByID;
    if (m_state.version >= 6) {
        if (!reading) {
            if (!target)
                status = kPtrNull;
            else if (owned)
                status = kPtrInline;
            else if (targetClass && targetClass->HasFlag(ClassDescriptor::kDataObject))
                status = kPtrDataByID;
        }
        if (m_mode == 0 || m_mode == 3) {
            uint8_t byte = uint8_t(status);
            m_backend->BeginElement("PtrStatus");
            m_backend->U8(&byte);
            m_backend->EndElement("PtrStatus");
            status = byte;
        }
        return status;
    }
    bool valid = target != nullptr;
    m_backend->BeginElement("PtrIsValid");
    m_backend->Bool(&valid);
    m_backend->EndElement("PtrIsValid");
    if (!valid)
        return kPtrNull;
    if (m_state.version == 5) {
        uint8_t byte = uint8_t(status);
        m_backend->BeginElement("PtrStatus");
        m_backend->U8(&byte);
        m_backend->EndElement("PtrStatus");
        return byte;
    }
    bool separate = false;
    m_backend->BeginElement("Separate");
    m_backend->Bool(&separate);
    m_backend->EndElement("Separate");
    if (owned)
        return separate ? kPtrDataByID : kPtrInline;
    if (separate)
        return kPtrDataByID;
    return (m_state.flags & kReadingGeneric) ? kPtrInline : kPtrByID;
}

bool ObjectSerializer::ObjectPtrProperty(Object** value, const PropertyDescriptor* descriptor) {
    if (!ShouldSerialize(descriptor) || !BeginProperty(descriptor))
        return false;
    const bool reading = IsReading();
    m_backend->BeginElement("Value");
    Object* target = nullptr;
    const ClassDescriptor* targetClass = nullptr;
    ObjectID id = 0;
    if (!reading) {
        target = (m_state.flags & kForceNull) ? nullptr : *value;
        if (target) {
            targetClass = target->GetClassDescriptor();
            id = PersistentIDOf(target, (m_mode == 0 || m_mode == 3) && !targetClass->HasFlag(ClassDescriptor::kNoIdentity));
        }
    }
    int32_t status = PointerStatus(target, targetClass, descriptor);
    if (reading && status == kPtrNull)
        *value = nullptr;
    m_state.lastPointerStatus = status;
    if (status == kPtrInline || status == 4) {
        m_state.nestedFlags |= 1;
        Object* object = reading ? *value : target;
        InlineObject(&object, descriptor, false);
        if (reading)
            *value = object;
    } else if (status == kPtrDataByID || status == kPtrByID || status == 5 || (status == kPtrNull && m_mode == 1)) {
        if (m_mode == 1) {
            uint32_t classID = targetClass ? targetClass->classID : 0;
            m_backend->BeginElement("ClassID");
            m_backend->U32(&classID);
            m_backend->EndElement("ClassID");
        }
        m_backend->BeginElement("Value");
        m_backend->U32(&id);
        m_backend->EndElement("Value");
        id = ReadIDFixup(id);
        if (IsTransient(id) && (m_mode == 0 || m_mode == 3))
            id = 0;
        m_lastObjectID = id;
        if (reading && id != 0)
            ++m_objectsNamed;
        if (reading && (m_mode == 1 || m_mode == 2 || id == 0)) {
            ObjectManager* objects = ObjectManager::Get();
            *value = (id && objects) ? objects->FindObject(id) : nullptr;
        } else if ((m_mode == 0 || m_mode == 3) && id != 0 && !Failed() &&
                   !(m_filter && m_filter->ShouldSkipPointerLink(m_state, id))) {
            QueueLink(kLinkCheckedPointer, id, value, descriptor, descriptor->valueClassID, true);
        }
    } else if (status == kPtrNull) {
        m_lastObjectID = 0;
    } else if (reading) {
        // A status no writer produces.
        m_backend->SetFailed();
    }
    m_backend->EndElement("Value");
    EndProperty();
    return !Failed();
}

bool ObjectSerializer::BaseObjectPtrProperty(Object** value, const PropertyDescriptor* descriptor) {
    if (!ShouldSerialize(descriptor) || !BeginProperty(descriptor))
        return false;
    const bool reading = IsReading();
    const bool owned = (descriptor->flags & (PropertyDescriptor::kOwnsPointer | PropertyDescriptor::kOwnsReference)) != 0;
    m_backend->BeginElement("Value");
    Object* target = (m_state.flags & kForceNull) ? nullptr : *value;
    const int32_t status = BasePointerStatus(target, owned);
    ObjectID id = 0;
    if (status == kPtrNull) {
        if (reading)
            *value = nullptr;
        m_lastObjectID = 0;
    } else if (status == kPtrInline) {
        Object* object = reading ? *value : target;
        InlineObject(&object, descriptor, true);
        if (reading)
            *value = object;
    } else if (status == kPtrByID || status == kPtrDataByID) {
        if (!reading)
            id = PersistentIDOf(target, m_mode != 1);
        if (m_mode == 1) {
            uint32_t classID = target ? target->GetClassID() : 0;
            m_backend->BeginElement("ClassID");
            m_backend->U32(&classID);
            m_backend->EndElement("ClassID");
        }
        m_backend->BeginElement("Value");
        m_backend->U32(&id);
        m_backend->EndElement("Value");
        id = ReadIDFixup(id);
        if (IsTransient(id) && m_mode != 1)
            id = 0;
        m_lastObjectID = id;
        if (reading && id != 0) {
            ++m_objectsNamed;
            if (m_mode == 1 || m_mode == 2) {
                ObjectManager* objects = ObjectManager::Get();
                *value = objects ? objects->FindObject(id) : nullptr;
            } else if (!(m_filter && m_filter->ShouldSkipPointerLink(m_state, id))) {
                QueueLink(kLinkPointer, id, value, descriptor, descriptor->valueClassID, true);
            }
        }
    } else if (reading) {
        m_backend->SetFailed();
    }
    m_backend->EndElement("Value");
    EndProperty();
    return !Failed();
}

int32_t ObjectSerializer::BasePointerStatus(const Object* target, bool owned) {
    int32_t status = kPtrByID;
    if (m_state.version >= 6) {
        if (!IsReading())
            status = !target ? kPtrNull : (owned ? kPtrInline : kPtrByID);
        if (m_mode != 1) {
            uint8_t byte = uint8_t(status);
            m_backend->U8(&byte);
            status = byte;
        }
        return status;
    }
    bool valid = target != nullptr;
    m_backend->BeginElement("PtrIsValid");
    m_backend->Bool(&valid);
    m_backend->EndElement("PtrIsValid");
    // An inline object needs more than an id's worth of bytes.
    return !valid ? kPtrNull : (owned ? kPtrInline : (m_backend->NodeBytesLeft() < 13 ? kPtrByID : kPtrInline));
}

bool ObjectSerializer::PlaceholderLink(GenericObject* placeholder, const PropertyDescriptor* descriptor,
                                       uint32_t type) {
    if (!ShouldSerialize(descriptor) || !BeginProperty(descriptor))
        return false;
    const bool reading = IsReading();
    const bool pointer = type == kTypeObjectPtr || type == kTypeBaseObjectPtr;
    const bool owned = (descriptor->flags & (PropertyDescriptor::kOwnsPointer | PropertyDescriptor::kOwnsReference)) != 0;
    if (pointer)
        m_backend->BeginElement("Value");
    // A writer has no object to link to: the value goes out as null.
    int32_t status = kPtrByID;
    if (type == kTypeBaseObjectPtr) {
        status = BasePointerStatus(nullptr, owned);
    } else if (type == kTypeObjectPtr) {
        status = PointerStatus(nullptr, nullptr, descriptor);
    } else if (type == kTypeReference && m_state.version >= 7 && (m_mode == 0 || m_mode == 3)) {
        uint8_t byte = uint8_t(kPtrNull);
        m_backend->BeginElement("PtrStatus");
        m_backend->U8(&byte);
        m_backend->EndElement("PtrStatus");
        status = byte;
    }
    if (pointer)
        m_state.lastPointerStatus = status;
    if (reading) {
        placeholder->Type = pointer ? GenericObject::GenericPointer
                                    : (type == kTypeReference ? GenericObject::GenericReference
                                                              : GenericObject::GenericHandle);
        placeholder->PtrStatus = uint8_t(status & 7);
    }
    const bool inlineObject = (pointer || type == kTypeReference) && (status == kPtrInline || status == 4);
    // Handles and references always carry their id; pointers only by id (or null in mode 1).
    const bool carriesID = !pointer || status == kPtrDataByID || status == kPtrByID || status == 5 ||
                           (status == kPtrNull && m_mode == 1);
    if (inlineObject) {
        const SerializerObjectState saved = m_state;
        m_state.headerState = 1;
        Object* slot = placeholder;
        if (reading)
            ReadGenericObject(&slot, true, false);
        m_state = saved;
    } else if (carriesID) {
        if (m_mode == 1) {
            uint32_t classID = placeholder->ObjectClassID;
            m_backend->BeginElement("ClassID");
            m_backend->U32(&classID);
            m_backend->EndElement("ClassID");
            if (reading)
                placeholder->ObjectClassID = classID;
        }
        ObjectID id = 0;
        m_backend->BeginElement("Value");
        m_backend->U32(&id);
        m_backend->EndElement("Value");
        id = ReadIDFixup(id);
        if (IsTransient(id) && m_mode != 1)
            id = 0;
        m_lastObjectID = id;
        if (reading)
            placeholder->ObjectIDValue = id;
    } else if (status == kPtrNull) {
        m_lastObjectID = 0;
    } else if (reading) {
        m_backend->SetFailed();
    }
    if (pointer)
        m_backend->EndElement("Value");
    EndProperty();
    return !Failed();
}
