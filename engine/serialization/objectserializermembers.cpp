// Object serializer: member exchange (scalars, enums, embedded objects, members without storage) and dynamic properties.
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

void ObjectSerializer::SetDynamicProperties(DynamicPropertiesSet* set) {
    if (m_mode == 3)
        DynamicProperties(set);
    else
        m_state.pendingDynamicProperties = set;
}

void ObjectSerializer::DynamicProperties(DynamicPropertiesSet* set) {
    const SerializerObjectState saved = m_state;
    m_state.flags &= uint8_t(~kFromLoadBlock);
    m_state.flags |= kInArrayValues;
    if (IsReading()) {
        // Links into the set's block follow it when it moves as the set grows.
        uint32_t start[2] = {0, 0};
        if (ObjectLinkQueue* queue = ObjectLinkQueue::Get())
            queue->GetRequestCounts(&start[0], &start[1]);
        const uint32_t savedCreated = m_objectsCreated;
        const uint32_t savedNamed = m_objectsNamed;
        while (!Failed() && !m_backend->IsNodeEnd()) {
            if (m_mode != 3 && !m_backend->BeginNode("Property"))
                break;
            char* name = nullptr;
            if (m_mode != 3) {
                m_backend->BeginElement("Name");
                m_backend->CountedText(&name);
                m_backend->EndElement("Name");
                System::Memory::FreeAndNull(name);
            }
            uint32_t id = 0;
            m_backend->BeginElement("ID");
            m_backend->U32(&id);
            m_backend->EndElement("ID");
            id = ReadIDFixup(id);
            PropertyTypeInfo type{0, 0};
            ExchangeTypeInfo(&type);
            if (m_mode != 3) {
                uint8_t header = 0;
                PropertyHeaderFlags(&header);
            }
            if (PropertyTypeTable::IsObjectKind(TypeOf(type.typeWord)))
                if (const ClassDescriptor* real = ClassManager::FindClassByAlias(type.valueClassID))
                    type.valueClassID = real->classID;
            // Elements of a class this program does not have are kept as
            // placeholders; so are the links a generic object keeps, which name
            // objects it only carries through to the next save.
            const uint32_t code = TypeOf(type.typeWord);
            const bool genericLink = (saved.flags & kReadingGeneric) &&
                                     (code == kTypeObjectPtr || code == kTypeBaseObjectPtr || code == kTypeReference);
            const bool placeholders =
                (saved.flags & kPlaceholders) || genericLink ||
                (HoldsObjectElements(type) &&
                 ((saved.flags & kReadingGeneric) || !ClassManager::FindClass(type.valueClassID)));
            const uint32_t typeWord = type.typeWord | (placeholders ? PropertyDescriptor::kGenericValue : 0);
            const void* oldBlock = set->GetData();
            const uint32_t oldSize = set->GetDataSize();
            const PropertyDescriptor* added =
                Failed() ? nullptr : set->AddProperty(id, type.valueClassID, typeWord, PropertyDescriptor::kSaved);
            if (added && oldBlock)
                MovePendingLinks(oldBlock, oldSize, set->GetData(), start);
            void* address = added ? set->GetValueAddress(added) : nullptr;
            m_objectsCreated = 0;
            m_objectsNamed = 0;
            if (!address || !Property(address, added, false)) {
                // A value the set cannot hold is skipped with its node.
                if (m_mode == 0 && !Failed())
                    m_backend->SkipNode();
            }
            // Objects stored inline belonged to the writer's property: the set
            // that made them owns them now, and writes them inline again.
            if (address && OwnsWhatItRead(added->GetTypeInfo()) && m_objectsCreated && !m_objectsNamed)
                set->AddPropertyFlags(added, PropertyDescriptor::kOwnsPointer);
            m_state.flags |= kInArrayValues;
        }
        m_objectsCreated = savedCreated;
        m_objectsNamed = savedNamed;
    } else {
        // Values a reader could not place (classes or enums it does not know) are not written.
        const ClassDescriptor* owner =
            m_state.currentClass ? m_state.currentClass : ClassManager::FindClass(m_state.currentClassID);
        const auto writable = [owner](const PropertyDescriptor* d) {
            const uint32_t type = d->GetType();
            if (PropertyTypeTable::IsObjectKind(type) || HoldsObjectElements(d->GetTypeInfo()))
                return ClassManager::FindClass(d->valueClassID) != nullptr;
            if (type == kTypeEnum)
                return ClassManager::FindEnumInClass(owner, d->valueClassID) != nullptr;
            return true;
        };
        uint32_t written = 0;
        for (const PropertyDescriptor* d = set->Begin(); d && d != set->End(); ++d)
            written += writable(d) ? 1 : 0;
        if (m_mode == 3) {
            m_backend->BeginElement("NbDynamicProperties");
            m_backend->U32(&written);
            m_backend->EndElement("NbDynamicProperties");
        }
        for (const PropertyDescriptor* d = set->Begin(); d && d != set->End() && !Failed(); ++d) {
            if (!writable(d))
                continue;
            if (m_mode != 3) {
                m_backend->BeginNode("Property");
                char* empty = nullptr;
                m_backend->BeginElement("Name");
                m_backend->CountedText(&empty);
                m_backend->EndElement("Name");
            }
            uint32_t id = d->propertyID;
            m_backend->BeginElement("ID");
            m_backend->U32(&id);
            m_backend->EndElement("ID");
            PropertyTypeInfo info = d->GetTypeInfo();
            ExchangeTypeInfo(&info);
            if (m_mode != 3) {
                uint8_t header = 0;
                PropertyHeaderFlags(&header);
            }
            PropertyDescriptor saved_d = *d;
            saved_d.flags |= PropertyDescriptor::kSaved;
            if (!Property(set->GetValueAddress(d), &saved_d, false) && m_mode == 0)
                m_backend->EndNode("Property");
            m_state.flags |= kInArrayValues;
        }
    }
    m_state = saved;
}

bool ObjectSerializer::ShouldSerialize(const PropertyDescriptor* descriptor) {
    m_state.currentProperty = descriptor;
    m_arrayGate = 0;
    m_shouldSerializeResult = 1;
    if ((m_mode == 0 || m_mode == 1) && !(descriptor->flags & PropertyDescriptor::kSaved))
        return false;
    return !Failed();
}

void ObjectSerializer::ExchangeTypeInfo(PropertyTypeInfo* info) {
    uint64_t value = uint64_t(info->valueClassID) | (uint64_t(info->typeWord) << 32);
    m_backend->BeginElement("Type");
    m_backend->NamedID64(nullptr, &value);
    m_backend->EndElement("Type");
    if (IsReading()) {
        info->valueClassID = uint32_t(value);
        info->typeWord = uint32_t(value >> 32);
        if (m_state.version < 9)
            info->typeWord &= kOldTypeWordMask;
    }
}

void ObjectSerializer::PropertyHeaderFlags(uint8_t* flags) {
    if (m_state.version >= 11) {
        m_backend->BeginElement("PropertyHeaderFlag");
        m_backend->U8(flags);
        m_backend->EndElement("PropertyHeaderFlag");
        return;
    }
    bool final = (*flags & kHeaderFinal) != 0;
    bool owned = (*flags & kHeaderOwned) != 0;
    m_backend->BeginElement("Final");
    m_backend->Bool(&final);
    m_backend->EndElement("Final");
    m_backend->BeginElement("Owned");
    m_backend->Bool(&owned);
    m_backend->EndElement("Owned");
    if (IsReading())
        *flags = uint8_t((*flags & ~(kHeaderFinal | kHeaderOwned)) | (final ? kHeaderFinal : 0) |
                         (owned ? kHeaderOwned : 0));
}

bool ObjectSerializer::BeginProperty(const PropertyDescriptor* descriptor) {
    if (m_mode != 0 || (m_state.flags & kInArrayValues))
        return true;
    const bool reading = IsReading();
    if (Failed() || (reading && m_backend->IsNodeEnd()))
        return false;
    if (!m_backend->BeginNode("Property"))
        return false;
    uint32_t id = descriptor->propertyID;
    m_backend->BeginElement("Name");
    m_backend->NamedID(nullptr, &id);
    m_backend->EndElement("Name");
    PropertyTypeInfo type = descriptor->GetTypeInfo();
    ExchangeTypeInfo(&type);
    if (reading) {
        id = ReadIDFixup(id);
        const uint32_t storedType = TypeOf(type.typeWord);
        const uint32_t valueType =
            PropertyTypeTable::IsArrayKind(storedType) ? (type.typeWord >> PropertyDescriptor::kElementShift) & 0x3F
                                                       : storedType;
        if (PropertyTypeTable::IsObjectKind(valueType))
            if (const ClassDescriptor* real = ClassManager::FindClassByAlias(type.valueClassID))
                type.valueClassID = real->classID;
        const uint32_t declaredType = descriptor->GetType();
        const bool match = id == descriptor->propertyID && type.valueClassID == descriptor->valueClassID &&
                           ((type.typeWord ^ descriptor->typeWord) & kMatchedTypeBits) == 0 &&
                           (storedType == declaredType || (IsDynamicArray(storedType) && IsDynamicArray(declaredType)));
        if (!match) {
            ReadStoredProperty(id, type);
            return false;
        }
        if (m_filter && m_filter->ShouldFilterProperties(m_state)) {
            m_backend->SkipNode();
            return false;
        }
    }
    uint8_t flags = uint8_t(kHeaderFinal | kHeaderOwned | kHeaderWriter |
                            ((descriptor->flags & PropertyDescriptor::kNotFromBlockBinary) ? kHeaderSkipOnRead : 0));
    PropertyHeaderFlags(&flags);
    return !Failed();
}

void ObjectSerializer::EndProperty() {
    m_state.flags &= uint8_t(~kForceNull);
    if (m_mode != 0 || (m_state.flags & kInArrayValues))
        return;
    m_backend->EndNode("Property");
}

void ObjectSerializer::ValueElement(uint32_t type, void* value) {
    m_backend->BeginElement("Value");
    switch (type) {
    case kTypeBool: {
        auto* byte = static_cast<uint8_t*>(value);
        bool flag = *byte != 0;
        m_backend->Bool(&flag);
        *byte = flag ? 1 : 0;
        break;
    }
    case kTypeChar: m_backend->Char(static_cast<char*>(value)); break;
    case kTypeS8: m_backend->S8(static_cast<int8_t*>(value)); break;
    case kTypeU8: m_backend->U8(static_cast<uint8_t*>(value)); break;
    case kTypeS16: m_backend->S16(static_cast<int16_t*>(value)); break;
    case kTypeU16: m_backend->U16(static_cast<uint16_t*>(value)); break;
    case kTypeS32: m_backend->S32(static_cast<int32_t*>(value)); break;
    case kTypeU32: m_backend->U32(static_cast<uint32_t*>(value)); break;
    case kTypeS64: m_backend->S64(static_cast<int64_t*>(value)); break;
    case kTypeU64: m_backend->U64(static_cast<uint64_t*>(value)); break;
    case kTypeFloat: m_backend->Float(static_cast<float*>(value)); break;
    case kTypeVector2: m_backend->Vector2(static_cast<zefVector2*>(value)); break;
    case kTypeVector3: m_backend->Vector3(static_cast<zefVector3*>(value)); break;
    case kTypeVector4: m_backend->Vector4(static_cast<zefVector4*>(value)); break;
    case kTypeQuaternion: m_backend->Quaternion(static_cast<zefQuaternion*>(value)); break;
    case kTypeMatrix33: m_backend->Matrix33(static_cast<zefMatrix33*>(value)); break;
    case kTypeMatrix44: m_backend->Matrix44(static_cast<zefMatrix44*>(value)); break;
    case kTypeObjectID: m_backend->ObjectIDValue(static_cast<ObjectID*>(value)); break;
    case kTypeString: m_backend->String(static_cast<::String*>(value)); break;
    case kTypeLString: m_backend->LString(static_cast<::LString*>(value)); break;
    default: m_backend->SetFailed(); break;
    }
    m_backend->EndElement("Value");
}

template <typename T>
bool ObjectSerializer::Scalar(uint32_t type, T* value, const PropertyDescriptor* descriptor) {
    if (!ShouldSerialize(descriptor) || !BeginProperty(descriptor))
        return false;
    ValueElement(type, value);
    EndProperty();
    return !Failed();
}

bool ObjectSerializer::BoolProperty(bool* value, const PropertyDescriptor* d) { return Scalar(kTypeBool, value, d); }
bool ObjectSerializer::CharProperty(char* value, const PropertyDescriptor* d) { return Scalar(kTypeChar, value, d); }
bool ObjectSerializer::S8Property(int8_t* value, const PropertyDescriptor* d) { return Scalar(kTypeS8, value, d); }
bool ObjectSerializer::U8Property(uint8_t* value, const PropertyDescriptor* d) { return Scalar(kTypeU8, value, d); }
bool ObjectSerializer::S16Property(int16_t* value, const PropertyDescriptor* d) { return Scalar(kTypeS16, value, d); }
bool ObjectSerializer::U16Property(uint16_t* value, const PropertyDescriptor* d) { return Scalar(kTypeU16, value, d); }
bool ObjectSerializer::S32Property(int32_t* value, const PropertyDescriptor* d) { return Scalar(kTypeS32, value, d); }
bool ObjectSerializer::U32Property(uint32_t* value, const PropertyDescriptor* d) { return Scalar(kTypeU32, value, d); }
bool ObjectSerializer::S64Property(int64_t* value, const PropertyDescriptor* d) { return Scalar(kTypeS64, value, d); }
bool ObjectSerializer::U64Property(uint64_t* value, const PropertyDescriptor* d) { return Scalar(kTypeU64, value, d); }
bool ObjectSerializer::FloatProperty(float* value, const PropertyDescriptor* d) { return Scalar(kTypeFloat, value, d); }
bool ObjectSerializer::VectorProperty(void* value, const PropertyDescriptor* d) { return Scalar(d->GetValueType(), value, d); }
bool ObjectSerializer::StringProperty(::String* value, const PropertyDescriptor* d) { return Scalar(kTypeString, value, d); }
bool ObjectSerializer::LStringProperty(::LString* value, const PropertyDescriptor* d) { return Scalar(kTypeLString, value, d); }

bool ObjectSerializer::ObjectIDProperty(ObjectID* value, const PropertyDescriptor* descriptor) {
    if (!ShouldSerialize(descriptor) || !BeginProperty(descriptor))
        return false;
    ObjectID id = *value;
    if (!IsReading() && (m_idMode == 2 || IsTransient(id)))
        id = 0;
    ValueElement(kTypeObjectID, &id);
    if (IsReading())
        *value = ReadIDFixup(id);
    EndProperty();
    return !Failed();
}

bool ObjectSerializer::EmbeddedObjectProperty(Object* value, const PropertyDescriptor* descriptor) {
    // A value class has no virtual Serialize: its descriptor's function exchanges it.
    if (const ClassDescriptor* d = ClassManager::FindClass(descriptor->valueClassID); d && d->IsValueClass()) {
        if (!d->serialize) {
            m_backend->SetFailed();
            return false;
        }
        return EmbeddedValueProperty(value, descriptor, d->serialize);
    }
    if (!ShouldSerialize(descriptor) || !BeginProperty(descriptor))
        return false;
    m_backend->BeginElement("Value");
    const SerializerObjectState saved = m_state;
    m_state.headerState = 1;
    if (descriptor->flags & PropertyDescriptor::kNotFromBlock)
        m_state.flags &= uint8_t(~kFromLoadBlock);
    if (IsReading() && (descriptor->typeWord & PropertyDescriptor::kGenericValue)) {
        // A placeholder for an object of a class this program does not have.
        Object* placeholder = value;
        ReadGenericObject(&placeholder, true, false);
    } else if (IsReading()) {
        HeaderValues h;
        ObjectHeader(nullptr, &h);
        if (h.objectID && IsManaged(value)) {
            static_cast<ManagedObject*>(value)->SetEmbedded(true);
            if (ObjectManager* objects = ObjectManager::Get())
                objects->RegisterID(static_cast<ManagedObject*>(value), h.objectID);
        }
        if (!Failed())
            value->Serialize(this);
        if (h.objectID && IsManaged(value))
            if (HandleManager* handles = HandleManager::Get())
                handles->BindObjectByID(h.objectID, static_cast<ManagedObject*>(value));
    } else {
        value->Serialize(this);
    }
    m_state = saved;
    m_backend->EndElement("Value");
    EndProperty();
    return !Failed();
}

bool ObjectSerializer::EmbeddedValueProperty(void* value, const PropertyDescriptor* descriptor,
                                             ClassDescriptor::SerializeFunction serialize) {
    if (!serialize) {
        m_backend->SetFailed();
        return false;
    }
    if (!ShouldSerialize(descriptor) || !BeginProperty(descriptor))
        return false;
    m_backend->BeginElement("Value");
    const SerializerObjectState saved = m_state;
    m_state.headerState = 1;
    if (descriptor->flags & PropertyDescriptor::kNotFromBlock)
        m_state.flags &= uint8_t(~kFromLoadBlock);
    if (IsReading()) {
        HeaderValues h;
        ObjectHeader(nullptr, &h);
        // A stored element of another class is skipped with its node.
        if (!Failed() && (m_mode == 0 || m_mode == 3) && h.classID != descriptor->valueClassID)
            m_backend->SetFailed();
        if (!Failed()) {
            m_state.currentClass = ClassManager::FindClass(descriptor->valueClassID);
            m_state.currentClassID = descriptor->valueClassID;
            serialize(value, this);
        }
    } else {
        serialize(value, this);
    }
    m_state = saved;
    m_backend->EndElement("Value");
    EndProperty();
    return !Failed();
}

bool ObjectSerializer::EnumProperty(int32_t* value, const PropertyDescriptor* descriptor) {
    const EnumDescriptor* e = ClassManager::FindEnumInClass(m_state.currentClass, descriptor->valueClassID);
    if (!e)
        e = ClassManager::FindEnum(descriptor->valueClassID);
    if (!ShouldSerialize(descriptor) || !BeginProperty(descriptor))
        return false;
    const bool reading = IsReading();
    if (reading && m_state.version < 3) {
        uint32_t raw = 0;
        m_backend->BeginElement("Value");
        m_backend->NamedID(nullptr, &raw);
        m_backend->EndElement("Value");
        *value = int32_t(raw);
        EndProperty();
        return !Failed();
    }
    if (reading && m_state.version < 5 && descriptor->IsBitField()) {
        uint8_t raw = 0;
        m_backend->BeginElement("Value");
        m_backend->U8(&raw);
        m_backend->EndElement("Value");
        *value = raw;
        EndProperty();
        return !Failed();
    }
    uint32_t number = 0xFFFFFFFFu;
    uint32_t nameID = 0xFFFFFFFFu;
    const char* name = nullptr;
    if (!reading && e) {
        for (uint32_t i = 0; i < e->valueCount; ++i)
            if (e->values[i].value == *value) {
                number = uint32_t(e->values[i].value);
                nameID = e->values[i].nameID;
                name = e->values[i].name;
                break;
            }
    } else if (!reading) {
        number = uint32_t(*value);
    }
    m_backend->BeginElement("EnumValue");
    m_backend->U32(&number);
    m_backend->EndElement("EnumValue");
    if (m_mode == 0) {
        m_backend->BeginElement("EnumName");
        m_backend->NamedID(name, &nameID);
        m_backend->EndElement("EnumName");
    }
    if (reading && !Failed()) {
        int32_t result = int32_t(number);
        if (e) {
            bool found = false;
            if (m_mode == 0)
                for (uint32_t i = 0; i < e->valueCount && !found; ++i)
                    if (e->values[i].nameID == nameID) {
                        result = e->values[i].value;
                        found = true;
                    }
            for (uint32_t i = 0; i < e->valueCount && !found; ++i)
                found = e->values[i].value == int32_t(number);
            if (!found)
                result = e->valueCount ? e->values[0].value : 0;
        }
        *value = result;
    }
    EndProperty();
    return !Failed();
}

bool ObjectSerializer::Property(void* value, const PropertyDescriptor* descriptor, bool isElement) {
    const uint32_t type = isElement ? descriptor->GetElementTypeField() : descriptor->GetType();
    bool done = false;
    // A placeholder stands where the pointer, reference or handle would be.
    const bool placeholder = descriptor->GetTypeInfo().IsGenericObjectValue();
    switch (type) {
    case kTypeBool: done = BoolProperty(static_cast<bool*>(value), descriptor); break;
    case kTypeChar: done = CharProperty(static_cast<char*>(value), descriptor); break;
    case kTypeS8: done = S8Property(static_cast<int8_t*>(value), descriptor); break;
    case kTypeU8: done = U8Property(static_cast<uint8_t*>(value), descriptor); break;
    case kTypeS16: done = S16Property(static_cast<int16_t*>(value), descriptor); break;
    case kTypeU16: done = U16Property(static_cast<uint16_t*>(value), descriptor); break;
    case kTypeS32: done = S32Property(static_cast<int32_t*>(value), descriptor); break;
    case kTypeU32: done = U32Property(static_cast<uint32_t*>(value), descriptor); break;
    case kTypeS64: done = S64Property(static_cast<int64_t*>(value), descriptor); break;
    case kTypeU64: done = U64Property(static_cast<uint64_t*>(value), descriptor); break;
    case kTypeFloat: done = FloatProperty(static_cast<float*>(value), descriptor); break;
    case kTypeVector2:
    case kTypeVector3:
    case kTypeVector4:
    case kTypeQuaternion:
    case kTypeMatrix33:
    case kTypeMatrix44: done = Scalar(type, value, descriptor); break;
    case kTypeObjectID: done = ObjectIDProperty(static_cast<ObjectID*>(value), descriptor); break;
    case kTypeObject:
    case kTypeBaseObject: done = EmbeddedObjectProperty(static_cast<Object*>(value), descriptor); break;
    case kTypeObjectPtr:
        done = placeholder ? PlaceholderLink(static_cast<GenericObject*>(value), descriptor, type)
                           : ObjectPtrProperty(static_cast<Object**>(value), descriptor);
        break;
    case kTypeBaseObjectPtr:
        done = placeholder ? PlaceholderLink(static_cast<GenericObject*>(value), descriptor, type)
                           : BaseObjectPtrProperty(static_cast<Object**>(value), descriptor);
        break;
    case kTypeEnum: done = EnumProperty(static_cast<int32_t*>(value), descriptor); break;
    case kTypeString: done = StringProperty(static_cast<::String*>(value), descriptor); break;
    case kTypeLString: done = LStringProperty(static_cast<::LString*>(value), descriptor); break;
    case kTypeReference:
        done = placeholder ? PlaceholderLink(static_cast<GenericObject*>(value), descriptor, type)
                           : ReferenceProperty(static_cast<Reference*>(value), descriptor);
        break;
    case kTypeStaticArray:
        if (!isElement) {
            // The caller opened the node; the array's own operations open none.
            done = StaticArrayMember(value, descriptor);
            return done;
        }
        break;
    case kTypeBigArray:
    case kTypeSmallArray:
        if (!isElement) {
            done = ArrayMember(value, descriptor);
            return done;
        }
        break;
    default:
        done = placeholder ? PlaceholderLink(static_cast<GenericObject*>(value), descriptor, type)
                           : HandleProperty(static_cast<Handle*>(value), descriptor);
        break;
    }
    if (m_mode == 0 && !isElement) {
        m_state.flags &= uint8_t(~kInArrayValues);
        m_backend->EndNode("Property");
    }
    return done;
}

bool ObjectSerializer::UsesTemporary(const PropertyDescriptor* descriptor) {
    const uint32_t type = descriptor->GetType();
    if (!descriptor->IsBitField() && !(descriptor->flags & PropertyDescriptor::kNoStorage))
        return false;
    // Objects and arrays need storage of their own.
    if (PropertyTypeTable::IsArrayKind(type) || type == kTypeObject || type == kTypeBaseObject)
        return false;
    if (descriptor->IsBitField())
        return type <= kTypeU64 || type == kTypeEnum;
    const int32_t size = PlainTypeInfo(descriptor).GetSize();
    return size > 0 && size_t(size) <= kTemporaryBytes;
}

PropertyTypeInfo ObjectSerializer::PlainTypeInfo(const PropertyDescriptor* descriptor) {
    return {descriptor->valueClassID, PropertyDescriptor::MakeTypeWord(descriptor->GetType())};
}

void ObjectSerializer::StoreBitField(const PropertyDescriptor* descriptor, const void* value, void* object) {
    char* address = static_cast<char*>(object) + descriptor->GetByteOffset();
    const uint32_t unit = descriptor->GetBitFieldUnit();
    const uint32_t width = descriptor->GetBitFieldWidth();
    const uint32_t bit = descriptor->GetBitIndex();
    if (width == 0 || bit >= unit * 8u)
        return;
    const uint64_t mask = width >= 64 ? ~uint64_t(0) : ((uint64_t(1) << width) - 1);
    uint64_t word = 0, bits = 0;
    std::memcpy(&word, address, unit);
    std::memcpy(&bits, value, unit);
    word = (word & ~(mask << bit)) | ((bits & mask) << bit);
    std::memcpy(address, &word, unit);
}

void ObjectSerializer::SetThroughAccessor(const PropertyDescriptor* descriptor, const void* value, void* object) {
    if (!(descriptor->flags & PropertyDescriptor::kNoStorage))
        return;
    PropertyAccessor accessor(object, descriptor);
    accessor.SetValue(value, PropertyAccessor::kWhole, true);
}

bool ObjectSerializer::TemporaryMember(void* object, const PropertyDescriptor* descriptor) {
    // Bit-fields go through an 8-byte word, members without storage through a
    // value of their type that their getter fills and their setter takes.
    const PropertyTypeInfo plain = PlainTypeInfo(descriptor);
    alignas(16) uint8_t value[kTemporaryBytes] = {};
    plain.ConstructValue(value);
    uint32_t start[2] = {0, 0};
    if (ObjectLinkQueue* queue = ObjectLinkQueue::Get())
        queue->GetRequestCounts(&start[0], &start[1]);
    PropertyAccessor accessor(object, descriptor);
    if (!IsReading())
        accessor.GetValue(value, PropertyAccessor::kWhole, true);
    PropertyDescriptor asPlain = *descriptor;
    asPlain.flags &= ~PropertyDescriptor::kNoStorage;
    const uint8_t inValues = m_state.flags & kInArrayValues;
    bool done = false;
    if (inValues) {
        // The node is open already (a stored property found by id).
        done = Property(value, &asPlain, false);
    } else {
        switch (descriptor->GetType()) {
        case kTypeEnum: done = EnumProperty(reinterpret_cast<int32_t*>(value), &asPlain); break;
        case kTypeReference: done = ReferenceProperty(reinterpret_cast<Reference*>(value), &asPlain); break;
        case kTypeHandle:
        case kTypeSloppyHandle: done = HandleProperty(reinterpret_cast<Handle*>(value), &asPlain); break;
        case kTypeObjectID: done = ObjectIDProperty(reinterpret_cast<ObjectID*>(value), &asPlain); break;
        case kTypeObjectPtr: done = ObjectPtrProperty(reinterpret_cast<Object**>(value), &asPlain); break;
        case kTypeBaseObjectPtr: done = BaseObjectPtrProperty(reinterpret_cast<Object**>(value), &asPlain); break;
        default: done = Scalar(descriptor->GetType(), static_cast<void*>(value), &asPlain); break;
        }
    }
    if (IsReading() && done && !Failed()) {
        if (descriptor->IsBitField() && !(descriptor->flags & PropertyDescriptor::kNoStorage))
            StoreBitField(descriptor, value, object);
        else if (descriptor->flags & PropertyDescriptor::kNoStorage)
            SetThroughAccessor(descriptor, value, object);
    }
    // A link still waiting on the temporary would later write through a dead
    // address; handles and references bind by id without it.
    DetachPendingLinks(value, sizeof(value), start);
    plain.DestroyValue(value);
    return done;
}

bool ObjectSerializer::MemberProperty(void* object, const PropertyDescriptor* descriptor) {
    void* address = descriptor->GetRawAddress(object);
    const uint32_t type = descriptor->GetType();
    if (object && UsesTemporary(descriptor)) {
        const uint8_t inValues = m_state.flags & kInArrayValues;
        m_state.flags &= uint8_t(~kInArrayValues);
        const bool done = TemporaryMember(object, descriptor);
        m_state.flags |= inValues;
        return done;
    }
    if (!address || descriptor->IsBitField())
        return false;
    if (IsDynamicArray(type))
        return ArrayMember(address, descriptor);
    if (type == kTypeStaticArray)
        return StaticArrayMember(address, descriptor);
    const uint8_t inValues = m_state.flags & kInArrayValues;
    m_state.flags &= uint8_t(~kInArrayValues);
    bool done = false;
    switch (type) {
    case kTypeStaticArray:
    case kTypeBigArray:
    case kTypeSmallArray: break;
    default: {
        // Each typed operation opens and closes its own node here.
        const PropertyDescriptor* d = descriptor;
        switch (type) {
        case kTypeObject:
        case kTypeBaseObject: done = EmbeddedObjectProperty(static_cast<Object*>(address), d); break;
        case kTypeObjectPtr: done = ObjectPtrProperty(static_cast<Object**>(address), d); break;
        case kTypeBaseObjectPtr: done = BaseObjectPtrProperty(static_cast<Object**>(address), d); break;
        case kTypeEnum: done = EnumProperty(static_cast<int32_t*>(address), d); break;
        case kTypeReference: done = ReferenceProperty(static_cast<Reference*>(address), d); break;
        case kTypeHandle:
        case kTypeSloppyHandle: done = HandleProperty(static_cast<Handle*>(address), d); break;
        case kTypeObjectID: done = ObjectIDProperty(static_cast<ObjectID*>(address), d); break;
        default: done = Scalar(type, address, d); break;
        }
    }
    }
    m_state.flags |= inValues;
    return done;
}
