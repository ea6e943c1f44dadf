// Object serializer: array exchange (dynamic, static and plain-data arrays, load-block storage).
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

bool ObjectSerializer::StaticArrayIntoGeneric(void* address, const PropertyDescriptor* descriptor,
                                              uint32_t storedCount) {
    PropertyArrayAccessor accessor(ArrayRef{address, false}, descriptor->GetTypeInfo(), false);
    uint32_t count = storedCount;
    if (accessor.GetElementSize() == 0 || !BeginStaticArray(&count, descriptor))
        return false;
    // Every stored element takes at least one byte of the node.
    if (m_mode == 0 && count > uint32_t(m_backend->NodeBytesLeft() > 0 ? m_backend->NodeBytesLeft() : 0))
        m_backend->SetFailed();
    if (!Failed() && !accessor.Resize(count))
        m_backend->SetFailed();
    const bool hadPlaceholders = (m_state.flags & kPlaceholders) != 0;
    if (descriptor->GetTypeInfo().IsGenericObjectValue())
        m_state.flags |= kPlaceholders;
    for (uint32_t i = 0; i < accessor.Count() && !Failed(); ++i)
        Property(accessor.ElementAddress(i), descriptor, true);
    if (!hadPlaceholders)
        m_state.flags &= uint8_t(~kPlaceholders);
    m_state.flags &= uint8_t(~kInArrayValues);
    m_backend->EndElement("Values");
    if (m_mode == 0)
        m_backend->EndNode("Property");
    return !Failed();
}

void ObjectSerializer::ArraySizeAndValues(uint32_t* count) {
    m_backend->BeginElement("Size");
    m_backend->U32(count);
    m_backend->EndElement("Size");
    m_backend->BeginElement("Values");
    m_state.flags |= kInArrayValues;
}

bool ObjectSerializer::PlainOldDataBlock(void* data, uint32_t scalarSize, uint32_t components, uint32_t count) {
    if (!(m_state.flags & kInArrayValues))
        return true;
    m_backend->BeginElement("PlainOldDataBlock");
    m_backend->RawValues(data, scalarSize, components, count);
    m_backend->EndElement("PlainOldDataBlock");
    return true;
}

void ObjectSerializer::DropElement(const PropertyDescriptor* descriptor) {
    PropertyTypeInfo info = descriptor->GetTypeInfo();
    info.typeWord = (info.typeWord & ~(0x3Fu << 16)) | (kTypeBigArray << 16);
    BigArray<uint8_t> temporary;
    PropertyArrayAccessor scratch(ArrayRef{&temporary, false}, info, true);
    if (scratch.Append() < 0) {
        m_backend->SetFailed();
        return;
    }
    Property(scratch.ElementAddress(0), descriptor, true);
    scratch.Clear();
}

bool ObjectSerializer::HoldsInlineObjects(PropertyTypeInfo type) {
    const uint32_t code = type.GetType();
    const uint32_t element = type.GetElementType();
    return (code == kTypeBigArray || code == kTypeSmallArray) && !type.IsBitField() &&
           (element == kTypeObject || element == kTypeBaseObject);
}

bool ObjectSerializer::HoldsObjectElements(PropertyTypeInfo type) {
    const uint32_t element = type.GetElementType();
    return PropertyTypeTable::IsArrayKind(type.GetType()) && !type.IsBitField() &&
           (element == kTypeObject || element == kTypeBaseObject || element == kTypeObjectPtr ||
            element == kTypeBaseObjectPtr);
}

bool ObjectSerializer::SkippedInMode3(const PropertyArrayAccessor& accessor, const PropertyDescriptor* descriptor,
                                      uint32_t index) {
    // Objects of tool classes stay out of mode 3 arrays; the written count leaves them out too.
    const uint32_t element = descriptor->GetElementTypeField();
    if (descriptor->GetTypeInfo().IsGeneric())
        return false;
    const Object* object = nullptr;
    if (element == kTypeObjectPtr || element == kTypeBaseObjectPtr)
        object = *static_cast<Object* const*>(accessor.ElementAddress(index));
    else if (element == kTypeReference)
        // Resolved as the reference resolves, loading nothing: an unresolved one is written.
        object = static_cast<const Reference*>(accessor.ElementAddress(index))->Get();
    return object && object->GetClassDescriptor()->HasFlag(ClassDescriptor::kToolClass);
}

bool ObjectSerializer::BeginArray(ArrayRef array, uint32_t* count, const PropertyDescriptor* descriptor) {
    // With flags bit 0 set the caller has opened the node already.
    if (!ShouldSerialize(descriptor) || !BeginProperty(descriptor))
        return false;
    if (m_state.version < 4) {
        ArraySizeAndValues(count);
        return !Failed();
    }
    if (!IsReading()) {
        if (m_mode == 0) {
            uint8_t code = 1;
            m_backend->BeginElement("ContentCode");
            m_backend->U8(&code);
            m_backend->EndElement("ContentCode");
        }
        uint32_t written = *count;
        if (m_mode == 3) {
            PropertyArrayAccessor accessor(array, descriptor->GetTypeInfo(), descriptor->OwnsObjects());
            for (uint32_t i = 0; i < *count && i < accessor.Count(); ++i)
                if (SkippedInMode3(accessor, descriptor, i))
                    --written;
        }
        ArraySizeAndValues(&written);
        return !Failed();
    }
    m_state.flags &= uint8_t(~kCompactArray);
    m_state.flags |= kInArrayValues;
    PropertyArrayAccessor accessor(array, descriptor->GetTypeInfo(), descriptor->OwnsObjects());
    uint32_t requests = 0, lateLinks = 0;
    if (ObjectLinkQueue* queue = ObjectLinkQueue::Get())
        queue->GetRequestCounts(&requests, &lateLinks);
    m_state.linkContext[0] = requests;
    m_state.linkContext[1] = lateLinks;
    accessor.context = requests;
    for (;;) {
        if (Failed())
            break;
        uint8_t code = 1;
        if (m_mode == 0) {
            if (m_backend->IsNodeEnd()) {
                code = 0;
            } else {
                m_backend->BeginElement("ContentCode");
                m_backend->U8(&code);
                m_backend->EndElement("ContentCode");
            }
        }
        if (code == 1) {
            ArraySizeAndValues(count);
            return !Failed();
        }
        if (code == 0)
            break;
        if (code > 4)
            continue;
        uint32_t n = 0;
        const char* countName = code == 2 ? "NbModifiedMembers" : (code == 3 ? "NbAdditionalMembers" : "NbDeletedMembers");
        m_backend->BeginElement(countName);
        m_backend->U32(&n);
        m_backend->EndElement(countName);
        if (code == 2) {
            SmallArray<uint32_t> matched;
            for (uint32_t i = 0; i < n && !Failed(); ++i) {
                uint32_t father = 0;
                m_backend->BeginElement("ModifiedMemberFather");
                m_backend->U32(&father);
                m_backend->EndElement("ModifiedMemberFather");
                int32_t index = -1;
                for (uint32_t start = 0;;) {
                    index = accessor.FindByFatherID(father, start);
                    if (index < 0)
                        break;
                    bool used = false;
                    for (uint32_t m : matched)
                        used = used || m == uint32_t(index);
                    if (!used)
                        break;
                    start = uint32_t(index) + 1;
                }
                if (index >= 0) {
                    matched.PushBack(uint32_t(index));
                    m_lastMemberFather = father;
                    Property(accessor.ElementAddress(uint32_t(index)), descriptor, true);
                } else {
                    DropElement(descriptor);
                }
            }
        } else if (code == 3) {
            for (uint32_t i = 0; i < n && !Failed(); ++i) {
                uint32_t original = 0;
                m_backend->BeginElement("OriginalIndex");
                m_backend->U32(&original);
                m_backend->EndElement("OriginalIndex");
                const int32_t at = accessor.InsertAt(original);
                if (at < 0) {
                    m_backend->SetFailed();
                    break;
                }
                Property(accessor.ElementAddress(uint32_t(at)), descriptor, true);
            }
        } else {
            for (uint32_t i = 0; i < n && !Failed(); ++i) {
                uint32_t father = 0;
                m_backend->BeginElement("DeletedMember");
                m_backend->U32(&father);
                m_backend->EndElement("DeletedMember");
                const int32_t index = accessor.FindByFatherID(father, 0);
                if (index >= 0)
                    accessor.RemoveAt(uint32_t(index));
            }
        }
    }
    m_state.flags &= uint8_t(~kInArrayValues);
    EndProperty();
    return false;
}

void ObjectSerializer::EndArray() {
    m_state.flags &= uint8_t(~kInArrayValues);
    m_backend->EndElement("Values");
    m_state.flags &= uint8_t(~kForceNull);
    if (m_mode != 0)
        return;
    m_backend->EndNode("Property");
}

bool ObjectSerializer::BeginStaticArray(uint32_t* count, const PropertyDescriptor* descriptor) {
    if (!ShouldSerialize(descriptor) || !BeginProperty(descriptor))
        return false;
    if (m_mode != 3) {
        m_backend->BeginElement("Size");
        m_backend->U32(count);
        m_backend->EndElement("Size");
    }
    m_backend->BeginElement("Values");
    m_state.flags |= kInArrayValues;
    return !Failed();
}

void ObjectSerializer::EndStaticArray() {
    m_state.flags &= uint8_t(~kInArrayValues);
    m_backend->EndElement("Values");
    m_state.flags &= uint8_t(~kForceNull);
    if (m_mode == 0)
        m_backend->EndNode("Property");
}

bool ObjectSerializer::ArrayMember(void* address, const PropertyDescriptor* descriptor) {
    const PropertyTypeInfo info = descriptor->GetTypeInfo();
    const ArrayRef array{address, descriptor->GetType() == kTypeSmallArray};
    PropertyArrayAccessor accessor(array, info, descriptor->OwnsObjects());
    if (accessor.GetElementSize() == 0)
        return false;
    uint32_t count = accessor.Count();
    if (!BeginArray(array, &count, descriptor))
        return false;
    // Every stored element takes at least one byte: a count beyond what is left
    // is corrupt, and nothing is allocated for it.
    if (IsReading() && count > m_backend->ReadableBytesLeft()) {
        m_backend->SetFailed();
        return false;
    }
    if (IsReading())
        TakeLoadBlockStorage(accessor, array, count, descriptor);
    if (IsReading() && !accessor.Resize(count)) {
        m_backend->SetFailed();
        count = 0;
    }
    m_state.flags &= uint8_t(~kCompactArray);
    const uint8_t placeholders = info.IsGenericObjectValue() ? kPlaceholders : 0;
    const bool hadPlaceholders = (m_state.flags & kPlaceholders) != 0;
    m_state.flags |= placeholders;
    for (uint32_t i = 0; i < count && !Failed(); ++i)
        if (IsReading() || m_mode != 3 || !SkippedInMode3(accessor, descriptor, i))
            Property(accessor.ElementAddress(i), descriptor, true);
    if (!hadPlaceholders)
        m_state.flags &= uint8_t(~kPlaceholders);
    if (IsReading() && (m_state.flags & kCompactArray)) {
        // Only the created objects stay.
        for (uint32_t i = accessor.Count(); i-- > 0;)
            if (*static_cast<void**>(accessor.ElementAddress(i)) == nullptr)
                accessor.RemoveAt(i);
        m_state.flags &= uint8_t(~kCompactArray);
    }
    EndArray();
    return !Failed();
}

void ObjectSerializer::TakeLoadBlockStorage(PropertyArrayAccessor& accessor, ArrayRef array, uint32_t count,
                                            const PropertyDescriptor* descriptor) {
    if (!m_state.loadBlockAllocator || !(m_state.flags & kFromLoadBlock) || count == 0 ||
        (descriptor->flags & PropertyDescriptor::kNotFromBlock))
        return;
    // Plain elements only: the block is never freed piecewise and owns nothing.
    const uint32_t element = descriptor->GetElementTypeField();
    if (element > kTypeObjectID || element == kTypeString || element == kTypeLString || element == kTypeHandle ||
        element == kTypeSloppyHandle || PropertyTypeTable::kNativeAlignments[element] <= 0)
        return;
    const uint64_t bytes = uint64_t(count) * accessor.GetElementSize();
    if (bytes == 0 || bytes > 0xFFFFFFFFu)
        return;
    uint32_t alignment = 1;
    while (alignment < uint32_t(PropertyTypeTable::kNativeAlignments[element]) && alignment < 16)
        alignment <<= 1;
    accessor.Resize(0);
    void* block = m_state.loadBlockAllocator->AllocateClass(alignment, uint32_t(bytes));
    if (!block)
        return;
    if (array.small)
        static_cast<SmallArray<uint8_t>*>(array.array)->SetStorage(block, 0, count, false, true);
    else
        static_cast<BigArray<uint8_t>*>(array.array)->SetStorage(block, 0, count, false, true);
}

bool ObjectSerializer::StaticArrayMember(void* address, const PropertyDescriptor* descriptor) {
    const int32_t size = descriptor->GetTypeInfo().GetSize(true);
    const uint32_t stride = size > 0 ? uint32_t(size) : 0;
    const uint32_t declared = descriptor->GetStaticCount();
    if (stride == 0)
        return false;
    uint32_t count = declared;
    if (!BeginStaticArray(&count, descriptor))
        return false;
    // More stored elements than declared: the rest is skipped with the node.
    if (count > declared)
        count = declared;
    const bool hadPlaceholders = (m_state.flags & kPlaceholders) != 0;
    if (descriptor->GetTypeInfo().IsGenericObjectValue())
        m_state.flags |= kPlaceholders;
    for (uint32_t i = 0; i < count && !Failed(); ++i)
        Property(static_cast<char*>(address) + size_t(i) * stride, descriptor, true);
    if (!hadPlaceholders)
        m_state.flags &= uint8_t(~kPlaceholders);
    m_state.flags &= uint8_t(~kInArrayValues);
    m_backend->EndElement("Values");
    if (m_mode == 0)
        m_backend->EndNode("Property");
    return !Failed();
}
