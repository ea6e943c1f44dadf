// Object serializer: stored properties read into retyped or renamed members, and their conversion.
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

bool ObjectSerializer::KeepAsDeprecated(uint32_t storedID, PropertyTypeInfo storedType) {
    GenericObject* generic = CurrentGeneric();
    const uint32_t type = TypeOf(storedType.typeWord);
    // Only a generic object has a list to keep values in; values of other
    // objects, and values the exchange cannot hold here, are skipped.
    const bool placeholderArray = HoldsObjectElements(storedType);
    const bool staticArray = type == kTypeStaticArray;
    if (!generic || (PropertyTypeTable::IsArrayKind(type) && !placeholderArray && !staticArray))
        return SkipStoredProperty(storedType);
    // Objects, alone or in an array, inline or linked, are kept as generic
    // placeholders: an inline one holds its stored properties, a link its id. No
    // link is queued into the list's values, which move as the list grows.
    const bool objectValue = type == kTypeObject || type == kTypeBaseObject || type == kTypeObjectPtr ||
                             type == kTypeBaseObjectPtr || type == kTypeReference;
    uint32_t typeWord =
        storedType.typeWord | ((objectValue || placeholderArray) ? PropertyDescriptor::kGenericValue : 0);
    // A static array is kept as a dynamic one of the stored count.
    if (staticArray)
        typeWord = (typeWord & ~(PropertyTypeInfo::kStaticCountMask | (0x3Fu << PropertyDescriptor::kTypeShift))) |
                   (uint32_t(kTypeBigArray) << PropertyDescriptor::kTypeShift);
    const PropertyDescriptor* added = generic->properties.AddProperty(
        storedID, storedType.valueClassID, typeWord, DynamicPropertiesSet::kDescriptorFlags);
    void* address = added ? generic->properties.GetValueAddress(added) : nullptr;
    if (!address)
        return SkipStoredProperty(storedType);
    const SerializerObjectState saved = m_state;
    m_state.flags |= kInArrayValues | kReadingGeneric;
    m_state.currentDynamicProperty = const_cast<PropertyDescriptor*>(added);
    m_state.patchBase = generic;
    m_state.nestedFlags &= uint8_t(~1);
    PropertyDescriptor asStored = *added;
    asStored.flags |= PropertyDescriptor::kSaved;
    const bool done = staticArray ? StaticArrayIntoGeneric(address, &asStored, storedType.GetStaticCount())
                                  : Property(address, &asStored, false);
    m_state = saved;
    return done;
}

bool ObjectSerializer::AreTypesIdentical(PropertyTypeInfo stored, PropertyTypeInfo declared) {
    const uint32_t a = TypeOf(stored.typeWord);
    const uint32_t b = TypeOf(declared.typeWord);
    const bool objectPair = (a == kTypeObject || a == kTypeBaseObject) && (b == kTypeObject || b == kTypeBaseObject);
    if (a != b && !objectPair)
        return false;
    if (PropertyTypeTable::IsArrayKind(a) != PropertyTypeTable::IsArrayKind(b))
        return false;
    if (PropertyTypeTable::IsArrayKind(a))
        return ((stored.typeWord ^ declared.typeWord) & (0x7FFFu | (0x3Fu << 23))) == 0 &&
               stored.valueClassID == declared.valueClassID;
    return stored.valueClassID == declared.valueClassID;
}

bool ObjectSerializer::AreTypesConvertible(PropertyTypeInfo stored, PropertyTypeInfo declared) {
    if (stored.typeWord == declared.typeWord && stored.valueClassID == declared.valueClassID)
        return true;
    uint32_t a = TypeOf(stored.typeWord);
    uint32_t b = TypeOf(declared.typeWord);
    if (PropertyTypeTable::IsArrayKind(a) != PropertyTypeTable::IsArrayKind(b))
        return false;
    if (PropertyTypeTable::IsArrayKind(a)) {
        a = (stored.typeWord >> PropertyDescriptor::kElementShift) & 0x3F;
        b = (declared.typeWord >> PropertyDescriptor::kElementShift) & 0x3F;
    }
    if (PropertyConversion::IsConvertible(a, b)) {
        if (!PropertyTypeTable::IsObjectKind(a))
            return true;
        const ClassDescriptor* from = ClassManager::FindClass(stored.valueClassID);
        const ClassDescriptor* to = ClassManager::FindClass(declared.valueClassID);
        if (from && to && from->IsKindOf(to))
            return true;
        return stored.valueClassID == ClassDescriptor::kObjectID && declared.valueClassID == ManagedObject::kClassID;
    }
    return a == kTypeEnum && b == kTypeEnum && stored.valueClassID == declared.valueClassID;
}

PropertyTypeInfo ObjectSerializer::AdaptTypeInfo(PropertyTypeInfo stored, ClassID declaredClassID,
                                                 uint32_t declaredTypeWord) {
    const auto isPointer = [](uint32_t code) { return code == kTypeObjectPtr || code == kTypeBaseObjectPtr; };
    const uint32_t a = TypeOf(stored.typeWord);
    const uint32_t b = TypeOf(declaredTypeWord);
    constexpr uint32_t kTypeBits = 0x3Fu << PropertyDescriptor::kTypeShift;
    constexpr uint32_t kElementBits = 0x3Fu << PropertyDescriptor::kElementShift;
    if (isPointer(a) && isPointer(b)) {
        stored.typeWord = (stored.typeWord & ~kTypeBits) | (declaredTypeWord & kTypeBits);
        stored.valueClassID = declaredClassID;
    } else if (PropertyTypeTable::IsArrayKind(a) && PropertyTypeTable::IsArrayKind(b) &&
               !(stored.typeWord & PropertyDescriptor::kBitFieldBit) &&
               isPointer((stored.typeWord & kElementBits) >> PropertyDescriptor::kElementShift) &&
               isPointer((declaredTypeWord & kElementBits) >> PropertyDescriptor::kElementShift)) {
        stored.typeWord = (stored.typeWord & ~kElementBits) | (declaredTypeWord & kElementBits);
        stored.valueClassID = declaredClassID;
    }
    return stored;
}

bool ObjectSerializer::SkipStoredProperty(PropertyTypeInfo storedType) {
    if (m_state.version < 12 && TypeOf(storedType.typeWord) == kTypeString) {
        ::String dropped;
        m_backend->BeginElement("Value");
        m_backend->String(&dropped);
        m_backend->EndElement("Value");
    }
    m_backend->SkipNode();
    return false;
}

void* ObjectSerializer::InlinedMemberObject(const PropertyDescriptor* outer, void* object,
                                            const ClassDescriptor** memberClass) {
    const uint32_t type = outer->GetType();
    // An array holds no one object to take the property; a member without
    // storage or an unset pointer holds none either.
    if (!object || PropertyTypeTable::IsArrayKind(type) || outer->IsBitField())
        return nullptr;
    void* address = outer->GetRawAddress(object);
    const ClassDescriptor* valueClass = ClassManager::FindClass(outer->valueClassID);
    if (!address || !valueClass)
        return nullptr;
    if (type == kTypeObjectPtr || type == kTypeBaseObjectPtr) {
        Object* target = *static_cast<Object**>(address);
        // The property's offset is only valid in an object of its class.
        if (!target || valueClass->IsValueClass() || !target->IsKindOf(valueClass))
            return nullptr;
        *memberClass = target->GetClassDescriptor();
        return target;
    }
    if (type != kTypeObject && type != kTypeBaseObject)
        return nullptr;
    *memberClass = valueClass;
    return address;
}

bool ObjectSerializer::ReadStoredProperty(uint32_t storedID, PropertyTypeInfo storedType) {
    const ClassDescriptor* d = m_state.currentClass ? m_state.currentClass : ClassManager::FindClass(m_state.currentClassID);
    if (m_state.flags & kReadingGeneric)
        return ReadFoundProperty(nullptr, storedID, storedType);
    if (const PropertyDescriptor* found = FindDeclared(d, storedID))
        return ReadFoundProperty(found, storedID, storedType);
    // A member that moved into a member object (a class split in two, a value
    // class gathering members) is read there, as that object's own property.
    ClassDescriptor::InlinedMatch match{};
    const ClassDescriptor* memberClass = nullptr;
    void* member = (d && d->FindInlinedProperty(storedID, &match))
                       ? InlinedMemberObject(match.outer, m_state.currentObject, &memberClass)
                       : nullptr;
    if (!member)
        return ReadFoundProperty(nullptr, storedID, storedType);
    const SerializerObjectState saved = m_state;
    m_state.currentObject = member;
    m_state.currentClass = memberClass;
    m_state.currentClassID = memberClass->classID;
    m_state.currentObjectID = 0;
    const bool done = ReadFoundProperty(match.inner, storedID, storedType);
    m_state = saved;
    return done;
}

bool ObjectSerializer::ReadFoundProperty(const PropertyDescriptor* found, uint32_t storedID,
                                         PropertyTypeInfo storedType) {
    const bool notSerialized = found && !(found->flags & PropertyDescriptor::kSaved);
    m_state.currentProperty = found;
    if (m_filter && m_filter->ShouldFilterProperties(m_state))
        return SkipStoredProperty(storedType);
    uint8_t header = 0;
    PropertyHeaderFlags(&header);
    if ((header & kHeaderSkipOnRead) || notSerialized || Failed())
        return SkipStoredProperty(storedType);
    if (!found || !AreTypesIdentical(storedType, found->GetTypeInfo())) {
        if (found && !CurrentGeneric() && ConvertIntoMember(found, storedType))
            return true;
        // Kept as a "DeprecatedProperty" of a generic object; an ordinary object
        // has no list to keep it in and drops it.
        return KeepAsDeprecated(storedID, storedType);
    }
    if (m_state.currentObject && UsesTemporary(found)) {
        const SerializerObjectState saved = m_state;
        m_state.flags |= kInArrayValues;
        PropertyDescriptor asStored = *found;
        asStored.flags |= PropertyDescriptor::kSaved;
        const bool done = TemporaryMember(m_state.currentObject, &asStored);
        m_state = saved;
        return done;
    }
    void* address = found->GetRawAddress(m_state.currentObject);
    if (!address || found->IsBitField() || !m_state.currentObject)
        return SkipStoredProperty(storedType);
    const SerializerObjectState saved = m_state;
    m_state.flags |= kInArrayValues;
    PropertyDescriptor asStored = *found;
    asStored.flags |= PropertyDescriptor::kSaved;
    const bool done = Property(address, &asStored, false);
    m_state = saved;
    return done;
}

namespace {

// Largest single value (or array element) a stored value is converted through.
constexpr size_t kConversionBytes = 16;

bool IsPointerKind(uint32_t code) { return code == kTypeObjectPtr || code == kTypeBaseObjectPtr; }
bool IsHandleKind(uint32_t code) { return code == kTypeHandle || code == kTypeSloppyHandle; }

// A stored reference read only to be converted into another kind lets go of its
// binding. When it held the object's last one the object was alive and unbound
// before the read (or was just read inline): it stays so, named by the member,
// instead of being released under it.
void DropConvertedBinding(Reference* reference) {
    HandleContainer* container = reference->GetContainer();
    if (container == HandleValue::NullContainer() || !container->ReadRaw() || container->GetBindingCount() != 1)
        return;
    container->state.fetch_sub(1, std::memory_order_acq_rel);
    new (reference) Reference();
}

bool FitsConversion(PropertyTypeInfo info) {
    const int32_t size = info.GetSize();
    return size > 0 && size_t(size) <= kConversionBytes;
}

void LinkContext(uint32_t start[2]) {
    start[0] = start[1] = 0;
    if (ObjectLinkQueue* queue = ObjectLinkQueue::Get())
        queue->GetRequestCounts(&start[0], &start[1]);
}

} // namespace

void ObjectSerializer::DetachPendingLinks(const void* begin, size_t bytes, const uint32_t start[2]) {
    if (ObjectLinkQueue* queue = ObjectLinkQueue::Get())
        queue->RetargetRequests(start, begin, bytes, nullptr);
}

void ObjectSerializer::MovePendingLinks(const void* from, size_t bytes, const void* to, const uint32_t start[2]) {
    if (ObjectLinkQueue* queue = ObjectLinkQueue::Get())
        queue->RetargetRequests(start, from, bytes, const_cast<void*>(to));
}

void ObjectSerializer::RelinkConvertedValue(void* value, void* member, ObjectID storedID, PropertyTypeInfo declared,
                                            const PropertyDescriptor* descriptor, const uint32_t start[2]) {
    // Enums and numbers are whole after the value conversion (an enum of the same
    // code keeps its integer); only links can still be waiting on the temporary.
    const uint32_t to = declared.GetType();
    if (!IsPointerKind(to) && !IsHandleKind(to) && to != kTypeReference)
        return;
    ObjectLinkQueue* queue = ObjectLinkQueue::Get();
    HandleManager* handles = HandleManager::Get();
    LinkRequest* request = queue ? queue->FindRequestByTarget(start, value) : nullptr;
    const ObjectID requested = request ? request->objectID : 0;
    if (request) {
        // Handles and references are bound through the container of the id, so
        // the member must hold that container before the link is made.
        if (IsHandleKind(to)) {
            if (handles)
                static_cast<Handle*>(member)->Acquire(requested, nullptr);
            request->kind = kLinkHandle;
        } else if (to == kTypeReference) {
            if (handles)
                static_cast<Reference*>(member)->Acquire(requested, nullptr);
            request->kind = kLinkReference;
        } else {
            request->kind = to == kTypeBaseObjectPtr ? kLinkPointer : kLinkCheckedPointer;
        }
        request->target = member;
    } else if (storedID != 0) {
        // A stored handle or reference whose object is not loaded yet converts to
        // nothing; its id still says what the member names.
        if (IsHandleKind(to)) {
            auto* handle = static_cast<Handle*>(member);
            if (handle->IsNull() && handles)
                handle->Acquire(storedID, nullptr);
        } else if (to == kTypeReference) {
            auto* reference = static_cast<Reference*>(member);
            if (reference->IsNull() && handles)
                reference->Acquire(storedID, nullptr);
        } else if (!*static_cast<Object**>(member) && !(m_filter && m_filter->ShouldSkipPointerLink(m_state, storedID))) {
            QueueLink(to == kTypeBaseObjectPtr ? kLinkPointer : kLinkCheckedPointer, storedID, member, descriptor,
                      declared.valueClassID, true);
        }
    }
    if (to != kTypeReference)
        return;
    // A reference always asks for its object, so that it is loaded with the stream.
    const ObjectID id = request ? requested : static_cast<Reference*>(member)->GetObjectID();
    if (id != 0 && !(m_filter && m_filter->ShouldSkipReferenceLink(m_state, id)))
        QueueLink(kLinkReference, id, request ? member : nullptr, descriptor, declared.valueClassID, false);
}

bool ObjectSerializer::ConvertStoredValue(PropertyTypeInfo stored, void* source, PropertyTypeInfo declared,
                                          void* destination, const PropertyDescriptor* descriptor,
                                          const uint32_t start[2]) {
    const uint32_t from = stored.GetType();
    ObjectID storedID = 0;
    if (IsHandleKind(from))
        storedID = static_cast<Handle*>(source)->GetObjectID();
    else if (from == kTypeReference)
        storedID = static_cast<Reference*>(source)->GetObjectID();
    // The source stays as read: a pending link may target it until the relink.
    alignas(16) uint8_t value[kConversionBytes] = {};
    stored.ConstructValue(value);
    stored.CopyValue(source, value);
    if (!PropertyConversion::ConvertValue(from, declared.GetType(), value, declared)) {
        stored.DestroyValue(value);
        return false;
    }
    declared.CopyValue(value, destination);
    declared.DestroyValue(value);
    RelinkConvertedValue(source, destination, storedID, declared, descriptor, start);
    if (from == kTypeReference && declared.GetType() != kTypeReference)
        DropConvertedBinding(static_cast<Reference*>(source));
    return true;
}

bool ObjectSerializer::ConvertIntoMember(const PropertyDescriptor* declared, PropertyTypeInfo storedType) {
    void* object = m_state.currentObject;
    // A stored value marked generic stands for a class this program lacks.
    if (!object || storedType.IsGeneric() || !AreTypesConvertible(storedType, declared->GetTypeInfo()))
        return false;
    const uint32_t from = storedType.GetType();
    if (PropertyTypeTable::IsArrayKind(from))
        return ConvertArrayIntoMember(declared, storedType);
    const PropertyTypeInfo storedValue{storedType.valueClassID, PropertyDescriptor::MakeTypeWord(from)};
    const PropertyTypeInfo declaredValue = PlainTypeInfo(declared);
    if (!FitsConversion(storedValue) || !FitsConversion(declaredValue))
        return false;
    const bool viaTemporary = UsesTemporary(declared);
    void* address = viaTemporary ? nullptr : declared->GetRawAddress(object);
    if (!address && !viaTemporary)
        return false;
    uint32_t start[2];
    LinkContext(start);
    alignas(16) uint8_t read[kConversionBytes] = {};
    storedValue.ConstructValue(read);
    // An object stored inline refills the member's current one, as a matching read would.
    if (address && IsPointerKind(from) && IsPointerKind(declared->GetType()))
        *reinterpret_cast<Object**>(read) = *static_cast<Object**>(address);
    PropertyDescriptor asStored = *declared;
    asStored.flags |= PropertyDescriptor::kSaved;
    asStored.valueClassID = storedType.valueClassID;
    asStored.typeWord = storedType.typeWord;
    const SerializerObjectState saved = m_state;
    m_state.flags |= kInArrayValues;
    Property(read, &asStored, false);
    m_state = saved;
    if (!Failed()) {
        if (address) {
            ConvertStoredValue(storedValue, read, declaredValue, address, declared, start);
        } else {
            alignas(16) uint8_t value[kConversionBytes] = {};
            declaredValue.ConstructValue(value);
            if (ConvertStoredValue(storedValue, read, declaredValue, value, declared, start)) {
                if (declared->flags & PropertyDescriptor::kNoStorage)
                    SetThroughAccessor(declared, value, object);
                else
                    StoreBitField(declared, value, object);
            }
            // The setter took its own copy; handles and references still bind by id.
            DetachPendingLinks(value, sizeof(value), start);
            declaredValue.DestroyValue(value);
        }
    }
    DetachPendingLinks(read, sizeof(read), start);
    storedValue.DestroyValue(read);
    return true;
}

bool ObjectSerializer::ConvertArrayIntoMember(const PropertyDescriptor* declared, PropertyTypeInfo storedType) {
    const uint32_t declaredKind = declared->GetType();
    void* address = declared->GetRawAddress(m_state.currentObject);
    // Packed (bit-field) arrays and arrays without storage are not converted.
    if (!address || storedType.IsBitField() || declared->IsBitField() ||
        (declared->flags & PropertyDescriptor::kNoStorage) || declared->GetTypeInfo().IsGeneric())
        return false;
    const PropertyTypeInfo storedElement{storedType.valueClassID,
                                         PropertyDescriptor::MakeTypeWord(storedType.GetElementType())};
    const PropertyTypeInfo declaredElement{declared->valueClassID,
                                           PropertyDescriptor::MakeTypeWord(declared->GetElementTypeField())};
    if (!FitsConversion(storedElement) || !FitsConversion(declaredElement))
        return false;
    uint32_t start[2];
    LinkContext(start);
    // Whatever the stored kind, its elements land in a dynamic array of their own
    // type that owns nothing but its storage.
    const PropertyTypeInfo temporaryType{
        storedType.valueClassID, PropertyDescriptor::MakeTypeWord(kTypeBigArray, storedType.GetElementType())};
    BigArray<uint8_t> temporary;
    PropertyArrayAccessor elements(ArrayRef{&temporary, false}, temporaryType, false);
    PropertyDescriptor asStored = *declared;
    asStored.flags |= PropertyDescriptor::kSaved;
    asStored.valueClassID = storedType.valueClassID;
    const SerializerObjectState saved = m_state;
    m_state.flags |= kInArrayValues;
    // The temporary must not take storage from the load block: it is freed below.
    m_state.flags &= uint8_t(~kFromLoadBlock);
    bool whole = false;
    if (storedType.GetType() == kTypeStaticArray) {
        asStored.typeWord = storedType.typeWord;
        uint32_t count = storedType.GetStaticCount();
        whole = BeginStaticArray(&count, &asStored);
        if (whole) {
            // More stored elements than the stored type holds: the rest is skipped with the node.
            if (count > storedType.GetStaticCount())
                count = storedType.GetStaticCount();
            if (!elements.Resize(count))
                m_backend->SetFailed();
            for (uint32_t i = 0; i < count && !Failed(); ++i)
                Property(elements.ElementAddress(i), &asStored, true);
            m_state.flags &= uint8_t(~kInArrayValues);
            m_backend->EndElement("Values");
            if (m_mode == 0)
                m_backend->EndNode("Property");
        }
    } else {
        asStored.typeWord = temporaryType.typeWord;
        // False as well for a patched array: its records change elements the
        // temporary does not have, so the member keeps what it holds.
        whole = Property(&temporary, &asStored, false);
    }
    m_state = saved;
    const uint32_t count = elements.Count();
    if (whole && !Failed()) {
        uint32_t capacity = 0;
        size_t stride = 0;
        PropertyArrayAccessor target(ArrayRef{address, declaredKind == kTypeSmallArray}, declared->GetTypeInfo(),
                                     declared->OwnsObjects());
        if (declaredKind == kTypeStaticArray) {
            capacity = declared->GetStaticCount();
            stride = size_t(declaredElement.GetSize());
        } else if (target.Resize(count)) {
            capacity = target.Count();
        } else {
            m_backend->SetFailed();
        }
        const uint32_t n = count < capacity ? count : capacity;
        for (uint32_t i = 0; i < n; ++i) {
            void* destination = declaredKind == kTypeStaticArray ? static_cast<char*>(address) + i * stride
                                                                  : target.ElementAddress(i);
            ConvertStoredValue(storedElement, elements.ElementAddress(i), declaredElement, destination, declared,
                               start);
        }
    }
    DetachPendingLinks(temporary.GetData(), size_t(count) * elements.GetElementSize(), start);
    elements.Clear();
    return true;
}
