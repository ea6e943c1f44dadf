#include "engine/object/propertydescriptor.h"

#include "engine/object/classmanager.h"
#include "engine/object/handlecontainer.h"
#include "engine/object/managedobject.h"
#include "kestle/containers/bigarray.h"
#include "kestle/containers/smallarray.h"

#include <cstring>

PropertyDescriptor PropertyDescriptor::Make(PropertyTypeInfo info, uint32_t propertyFlags) {
    PropertyDescriptor d{};
    d.flags = propertyFlags;
    d.valueClassID = info.valueClassID;
    d.typeWord = info.typeWord;
    d.Prepare();
    return d;
}

void PropertyDescriptor::Assign(PropertyTypeInfo info, uint32_t propertyFlags) {
    flags = propertyFlags;
    getter = nullptr;
    setter = nullptr;
    valueClassID = info.valueClassID;
    typeWord = info.typeWord;
    Prepare();
}

void PropertyDescriptor::Prepare() {
    if (typeWord & kBitFieldBit) {
        location = (location & ~(0x1Fu << kLocWidthShift)) | (((typeWord >> kElementShift) & 0x1F) << kLocWidthShift);
        location |= kLocBitField;
    }
    location = (flags & kIndirect) ? (location | kLocIndirect) : (location & ~kLocIndirect);
    const uint32_t type = GetType();
    const uint32_t code = PropertyTypeTable::IsArrayKind(type) ? ((typeWord >> kElementShift) & 0x1F) : (type & 0x1F);
    location = (location & ~kLocTypeMask) | code;
}

void* PropertyDescriptor::GetRawAddress(const void* object) const {
    if (flags & kNoStorage)
        return nullptr;
    const char* base = static_cast<const char*>(object) + GetByteOffset();
    if (location & kLocIndirect) {
        // The block pointer follows the first word of the member.
        char* block;
        std::memcpy(&block, base + sizeof(uint32_t) * 2, sizeof(block));
        return block ? block + GetInnerOffset() : nullptr;
    }
    return const_cast<char*>(base);
}

namespace {

void* ReadObjectValue(uint32_t type, void* address) {
    if (PropertyTypeTable::IsHandleKind(type))
        return (*static_cast<HandleContainer**>(address))->Read();
    if (type == kTypeObjectPtr || type == kTypeBaseObjectPtr)
        return *static_cast<void**>(address);
    return address;
}

} // namespace

void* PropertyDescriptor::GetValueAddress(const void* object) const {
    void* address = GetRawAddress(object);
    if (!address)
        return nullptr;
    return ReadObjectValue(GetType(), address);
}

void* PropertyDescriptor::GetArrayData(const void* object) const {
    void* address = GetRawAddress(object);
    if (!address)
        return nullptr;
    switch (GetType()) {
    case kTypeSmallArray:
        return static_cast<SmallArray<void>*>(address)->GetData();
    case kTypeBigArray:
        return static_cast<BigArray<void>*>(address)->GetData();
    default:
        return address;
    }
}

uint32_t PropertyDescriptor::GetArrayCount(const void* object) const {
    switch (GetType()) {
    case kTypeStaticArray:
        return GetStaticCount();
    case kTypeSmallArray:
        if (void* address = GetRawAddress(object))
            return static_cast<SmallArray<void>*>(address)->GetSize();
        return 0;
    case kTypeBigArray:
        if (void* address = GetRawAddress(object))
            return static_cast<BigArray<void>*>(address)->GetSize();
        return 0;
    default:
        return 0;
    }
}

uint32_t PropertyDescriptor::GetElementSize() const {
    const uint32_t type = GetValueType();
    if (type >= PropertyTypeTable::kTypeCount)
        return 0;
    if (type == kTypeObject || type == kTypeBaseObject) {
        const ClassDescriptor* d = ClassManager::FindClass(valueClassID);
        return d ? d->objectSize : 0;
    }
    const int16_t size = PropertyTypeTable::kNativeSizes[type];
    return size > 0 ? uint32_t(size) : 0;
}

void* PropertyDescriptor::GetElementAddress(const void* object, uint32_t index) const {
    char* data = static_cast<char*>(GetArrayData(object));
    return data ? data + size_t(index) * GetElementSize() : nullptr;
}

void* PropertyDescriptor::GetElementObject(const void* object, uint32_t index) const {
    void* address = GetElementAddress(object, index);
    if (!address)
        return nullptr;
    return ReadObjectValue(GetValueType(), address);
}

bool PropertyDescriptor::OwnsObjects() const {
    if (flags & (kOwnsReference | kOwnsPointer))
        return true;
    const uint32_t type = GetValueType();
    return type == kTypeObject || type == kTypeBaseObject;
}

bool PropertyDescriptor::OwnsObjects(bool element, bool ownedOnly) const {
    const uint32_t type = element ? GetValueType() : GetType();
    if (!PropertyTypeTable::IsObjectKind(type) || IsBitField())
        return false;
    if (!ownedOnly)
        return true;
    return (type == kTypeObjectPtr || type == kTypeBaseObjectPtr) && (flags & (kOwnsPointer | kOwnsReference));
}

uint32_t PropertyDescriptor::GetStorageKind() const {
    switch (GetValueType()) {
    case kTypeObjectPtr:
    case kTypeBaseObjectPtr:
        return (flags & kOwnsPointer) ? 1 : 0;
    case kTypeReference:
        return (flags & kOwnsReference) ? 1 : 0;
    case kTypeObject:
    case kTypeBaseObject:
        return 1;
    default:
        return 0;
    }
}

const ClassDescriptor* PropertyDescriptor::GetValueClassDescriptor(const void* value, bool resolved) const {
    switch (GetValueType()) {
    case kTypeObject:
    case kTypeObjectPtr: {
        const void* object = resolved ? value : GetValueAddress(value);
        return object ? static_cast<const Object*>(object)->GetClassDescriptor() : nullptr;
    }
    case kTypeBaseObjectPtr:
    case kTypeBaseObject:
        return ClassManager::FindClass(valueClassID);
    case kTypeHandle:
    case kTypeReference:
    case kTypeSloppyHandle:
        return value ? static_cast<const Object*>(value)->GetClassDescriptor() : nullptr;
    default:
        return nullptr;
    }
}
