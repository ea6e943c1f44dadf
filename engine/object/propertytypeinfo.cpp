#include "engine/object/propertytypeinfo.h"

#include "engine/object/classmanager.h"
#include "engine/object/genericobject.h"
#include "engine/object/handle.h"
#include "engine/object/initializer.h"
#include "engine/object/propertyarrayaccessor.h"
#include "kestle/containers/bigarray.h"
#include "kestle/containers/lstring.h"
#include "kestle/containers/smallarray.h"
#include "kestle/containers/string.h"
#include "kestle/memory/memalloc.h"
#include "kestle/text/formattemp.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

using namespace PropertyTypeTable;

const ClassDescriptor* FindValueClass(ClassID id) {
    if (const ClassDescriptor* d = ClassManager::FindClass(id))
        return d;
    return ClassManager::FindClassByAlias(id);
}

bool IsPlainCode(uint32_t code) { return code <= kTypeObjectID; }

// The copy hooks run inside one initializer context, so references between
// objects copied together are remapped to the copies.
class CopyContext {
public:
    CopyContext() : m_pushed(Engine::Initializer::PushContext(0, 0)) {}
    ~CopyContext() {
        if (m_pushed)
            Engine::Initializer::PopContext();
    }
    CopyContext(const CopyContext&) = delete;
    CopyContext& operator=(const CopyContext&) = delete;

private:
    bool m_pushed;
};

void DeleteObject(const ClassDescriptor* valueClass, void* object) {
    if (!object)
        return;
    if (valueClass && valueClass->IsValueClass()) {
        if (valueClass->detach && !(valueClass->alignment & ClassDescriptor::kNoDetachBeforeDestroy))
            valueClass->detach(object);
        if (valueClass->destruct)
            valueClass->destruct(object);
        System::Memory::FreeObjectStorageAuto(object);
        return;
    }
    Object::Delete(static_cast<Object*>(object));
}

PropertyTypeInfo WithType(PropertyTypeInfo info, uint32_t code) {
    return {info.valueClassID, (info.typeWord & ~(0x3Fu << PropertyTypeInfo::kTypeShift)) |
                                   (code << PropertyTypeInfo::kTypeShift)};
}

} // namespace

int32_t PropertyTypeInfo::GetSize(bool useElement) const {
    const uint32_t code = useElement ? GetElementType() : GetType();
    if (code >= kTypeCount)
        return kUnknownSize;
    if (IsGeneric() && !IsBitField() && IsObjectKind(code))
        return int32_t(sizeof(GenericObject));
    if (kNativeSizes[code] != -1)
        return kNativeSizes[code];
    // A type word describes one level of array: one whose elements are arrays
    // again has no size (every operation on it would recurse without end).
    if (IsArrayKind(code) && (useElement || IsArrayKind(GetElementType())))
        return kUnknownSize;
    switch (code) {
    case kTypeObject:
    case kTypeBaseObject:
        return GetClassSize();
    case kTypeStaticArray: {
        const int32_t element = GetSize(true);
        return element < 0 ? kUnknownSize : element * int32_t(GetStaticCount());
    }
    case kTypeBigArray:
        return int32_t(sizeof(BigArray<void>));
    case kTypeSmallArray:
        return int32_t(sizeof(SmallArray<void>));
    default:
        return kUnknownSize;
    }
}

int32_t PropertyTypeInfo::GetStoredSize(bool useElement) const {
    const uint32_t code = useElement ? GetElementType() : GetType();
    return code < kTypeCount ? kStoredSizes[code] : kUnknownSize;
}

int32_t PropertyTypeInfo::GetClassSize() const {
    const ClassDescriptor* d = FindValueClass(valueClassID);
    return d ? int32_t(d->objectSize) : kUnknownSize;
}

int32_t PropertyTypeInfo::GetAlignment() const {
    const uint32_t code = IsArrayKind(GetType()) ? GetElementType() : GetType();
    if (code >= kTypeCount)
        return kClassAlignment;
    if (IsGeneric() && !IsBitField() && IsObjectKind(code))
        return int32_t(alignof(GenericObject));
    if (kNativeAlignments[code] != -1)
        return kNativeAlignments[code];
    if (code == kTypeObject || code == kTypeBaseObject)
        if (const ClassDescriptor* d = FindValueClass(valueClassID))
            return int32_t(d->alignment & ClassDescriptor::kAlignmentMask);
    return kClassAlignment;
}

bool PropertyTypeInfo::GetComponents(uint32_t* componentSize, uint32_t* componentCount) const {
    static constexpr uint8_t kComponents[kTypeCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 4, 4, 9,
                                                         16, 1, 1, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 1};
    const uint32_t code = GetElementType();
    if (!IsPlainCode(code))
        return false;
    *componentCount = kComponents[code];
    *componentSize = uint32_t(kNativeSizes[code]) / kComponents[code];
    return true;
}

PropertyTypeInfo PropertyTypeInfo::GetElementTypeInfo() const { return WithType(*this, GetElementType()); }

uint32_t PropertyTypeInfo::GetArrayCount(const void* array) const {
    switch (GetType()) {
    case kTypeStaticArray:
        return GetStaticCount();
    case kTypeBigArray:
        return static_cast<const BigArray<void>*>(array)->GetSize();
    case kTypeSmallArray:
        return static_cast<const SmallArray<void>*>(array)->GetSize();
    default:
        return 0;
    }
}

void* PropertyTypeInfo::GetElementAddress(uint32_t index, const void* array) const {
    const int32_t size = GetSize(true);
    const size_t element = size > 0 ? size_t(size) : 0;
    char* base = nullptr;
    switch (GetType()) {
    case kTypeBigArray:
        base = static_cast<char*>(static_cast<const BigArray<void>*>(array)->GetData());
        break;
    case kTypeSmallArray:
        base = static_cast<char*>(static_cast<const SmallArray<void>*>(array)->GetData());
        break;
    default:
        base = const_cast<char*>(static_cast<const char*>(array));
        break;
    }
    return base + index * element;
}

bool PropertyTypeInfo::AreClassesRegistered() const {
    const uint32_t type = GetType();
    const bool objectLike =
        IsObjectKind(type) || (IsArrayKind(type) && !IsBitField() && IsObjectKind(GetElementType()));
    return !objectLike || ClassManager::FindClass(valueClassID) != nullptr;
}

bool PropertyTypeInfo::IsObject() const {
    const uint32_t type = GetType();
    if (type == kTypeObject || type == kTypeObjectPtr)
        return true;
    const uint32_t element = GetElementType();
    return !IsBitField() && (element == kTypeObject || element == kTypeObjectPtr);
}

bool PropertyTypeInfo::IsBaseObject() const {
    const uint32_t type = GetType();
    if (type == kTypeBaseObjectPtr || type == kTypeBaseObject)
        return true;
    const uint32_t element = GetElementType();
    return !IsBitField() && (element == kTypeBaseObjectPtr || element == kTypeBaseObject);
}

bool PropertyTypeInfo::CanConstructValue() const {
    const uint32_t code = GetType() == kTypeStaticArray ? GetElementType() : GetType();
    if ((code != kTypeObject && code != kTypeBaseObject) || IsGenericObjectValue())
        return true;
    const ClassDescriptor* d = FindValueClass(valueClassID);
    return d && (d->create || d->IsValueClass());
}

void PropertyTypeInfo::ConstructValue(void* value) const {
    const uint32_t type = GetType();
    if (type >= kTypeCount)
        return;
    if (IsPlainCode(type)) {
        std::memset(value, 0, size_t(kNativeSizes[type]));
        return;
    }
    if (IsGenericObjectValue() && !IsArrayKind(type)) {
        new (value) GenericObject();
        return;
    }
    switch (type) {
    case kTypeHandle:
    case kTypeSloppyHandle:
        new (value) Handle();
        break;
    case kTypeReference:
        new (value) Reference();
        break;
    case kTypeObject:
    case kTypeBaseObject:
        if (const ClassDescriptor* d = FindValueClass(valueClassID)) {
            if (d->create)
                d->create(0, value);
            else
                std::memset(value, 0, d->objectSize);
        }
        break;
    case kTypeObjectPtr:
    case kTypeBaseObjectPtr:
        *static_cast<void**>(value) = nullptr;
        break;
    case kTypeStaticArray: {
        const PropertyTypeInfo element = GetElementTypeInfo();
        const int32_t size = GetSize(true);
        if (size <= 0)
            break;
        for (uint32_t i = 0; i < GetStaticCount(); ++i)
            element.ConstructValue(static_cast<char*>(value) + size_t(i) * size_t(size));
        break;
    }
    case kTypeBigArray:
        new (value) BigArray<void>();
        break;
    case kTypeSmallArray:
        new (value) SmallArray<void>();
        break;
    case kTypeString:
        new (value) String();
        break;
    case kTypeLString:
        new (value) LString();
        break;
    default: // Enum: the loaders always write it; zero keeps it defined.
        std::memset(value, 0, 4);
        break;
    }
}

void PropertyTypeInfo::DetachValue(void* value) const {
    const uint32_t type = GetType();
    if (IsGenericObjectValue() && !IsArrayKind(type)) {
        if (type != kTypeHandle && type != kTypeSloppyHandle)
            static_cast<GenericObject*>(value)->Detach();
        return;
    }
    switch (type) {
    case kTypeObject:
    case kTypeBaseObject:
        if (const ClassDescriptor* d = FindValueClass(valueClassID))
            if (d->detach && !(d->alignment & ClassDescriptor::kNoDetachBeforeDestroy))
                d->detach(value);
        break;
    case kTypeReference:
        static_cast<Reference*>(value)->Release();
        break;
    default:
        break;
    }
}

void PropertyTypeInfo::ReleaseOwnedPointers(void* value) const {
    const uint32_t type = GetType();
    if (IsGeneric() || IsPlainCode(type))
        return;
    const ClassDescriptor* valueClass = FindValueClass(valueClassID);
    switch (type) {
    case kTypeObjectPtr: {
        void*& pointer = *static_cast<void**>(value);
        if (pointer)
            Object::Delete(static_cast<Object*>(pointer));
        pointer = nullptr;
        break;
    }
    case kTypeBaseObjectPtr: {
        void*& pointer = *static_cast<void**>(value);
        DeleteObject(valueClass, pointer);
        pointer = nullptr;
        break;
    }
    case kTypeStaticArray:
    case kTypeBigArray:
    case kTypeSmallArray: {
        const uint32_t element = GetElementType();
        if (IsBitField() || (element != kTypeObjectPtr && element != kTypeBaseObjectPtr))
            break;
        const PropertyTypeInfo elementInfo = GetElementTypeInfo();
        const uint32_t count = GetArrayCount(value);
        for (uint32_t i = 0; i < count; ++i)
            elementInfo.ReleaseOwnedPointers(GetElementAddress(i, value));
        break;
    }
    default:
        break;
    }
}

void PropertyTypeInfo::CopyValue(const void* source, void* destination) const {
    const uint32_t type = GetType();
    if (type >= kTypeCount || source == destination)
        return;
    if (IsPlainCode(type) || type == kTypeEnum) {
        std::memcpy(destination, source, size_t(kNativeSizes[type]));
        return;
    }
    if (IsGenericObjectValue() && !IsArrayKind(type)) {
        CopyContext context;
        static_cast<const GenericObject*>(source)->Clone(static_cast<GenericObject*>(destination));
        return;
    }
    switch (type) {
    case kTypeHandle:
    case kTypeSloppyHandle:
        *static_cast<Handle*>(destination) = *static_cast<const Handle*>(source);
        break;
    case kTypeReference:
        *static_cast<Reference*>(destination) = *static_cast<const Reference*>(source);
        break;
    case kTypeObject: {
        CopyContext context;
        static_cast<const Object*>(source)->Clone(static_cast<Object*>(destination));
        break;
    }
    case kTypeBaseObject: {
        const ClassDescriptor* d = FindValueClass(valueClassID);
        if (!d)
            break;
        CopyContext context;
        if (d->clone)
            d->clone(source, destination);
        else if (!d->IsValueClass())
            static_cast<const Object*>(source)->Clone(static_cast<Object*>(destination));
        break;
    }
    case kTypeObjectPtr:
    case kTypeBaseObjectPtr:
        std::memcpy(destination, source, sizeof(void*));
        break;
    case kTypeStaticArray: {
        const PropertyTypeInfo element = GetElementTypeInfo();
        for (uint32_t i = 0; i < GetStaticCount(); ++i)
            element.CopyValue(GetElementAddress(i, source), GetElementAddress(i, destination));
        break;
    }
    case kTypeBigArray:
    case kTypeSmallArray: {
        PropertyArrayAccessor to(destination, *this, false);
        const PropertyArrayAccessor from(const_cast<void*>(source), *this, false);
        to.Assign(from);
        break;
    }
    case kTypeString:
        *static_cast<String*>(destination) = *static_cast<const String*>(source);
        break;
    case kTypeLString:
        *static_cast<LString*>(destination) = *static_cast<const LString*>(source);
        break;
    default:
        break;
    }
}

void PropertyTypeInfo::DestroyValue(void* value) const {
    const uint32_t type = GetType();
    if (type >= kTypeCount || IsPlainCode(type) || type == kTypeEnum)
        return;
    if (IsGenericObjectValue() && !IsArrayKind(type)) {
        static_cast<GenericObject*>(value)->~GenericObject();
        return;
    }
    switch (type) {
    case kTypeHandle:
    case kTypeSloppyHandle:
        static_cast<Handle*>(value)->~Handle();
        break;
    case kTypeReference:
        static_cast<Reference*>(value)->~Reference();
        break;
    case kTypeObject:
    case kTypeBaseObject:
        // Detached first: an object registered by id must leave the managers
        // before its storage goes.
        if (const ClassDescriptor* d = FindValueClass(valueClassID)) {
            // A value of a class without a factory was never built: nothing to detach.
            const bool built = d->create || d->IsValueClass();
            if (built && d->detach && !(d->alignment & ClassDescriptor::kNoDetachBeforeDestroy))
                d->detach(value);
            if (d->destruct)
                d->destruct(value);
        }
        break;
    case kTypeStaticArray: {
        const PropertyTypeInfo element = GetElementTypeInfo();
        for (uint32_t i = 0; i < GetStaticCount(); ++i)
            element.DestroyValue(GetElementAddress(i, value));
        break;
    }
    case kTypeBigArray:
    case kTypeSmallArray: {
        // The elements go through the view; the storage only when the array owns it.
        PropertyArrayAccessor view(value, *this, false);
        view.Clear();
        break;
    }
    case kTypeString:
        static_cast<String*>(value)->Clear();
        break;
    case kTypeLString:
        static_cast<LString*>(value)->Clear();
        break;
    default:
        break;
    }
}

namespace PropertyTypeName {

const char* GetClassName(ClassID id) {
    if (const ClassDescriptor* d = ClassManager::FindClass(id))
        return d->name;
    return System::FormatTemp("ClassID(0x%x)", id);
}

void GetTypeName(uint32_t typeCode, PropertyTypeInfo info, char* buffer, size_t size) {
    if (!buffer || size == 0)
        return;
    switch (typeCode) {
    case kTypeHandle:
    case kTypeSloppyHandle:
        std::snprintf(buffer, size, "Handle<%s>", GetClassName(info.valueClassID));
        return;
    case kTypeReference:
        std::snprintf(buffer, size, "Reference<%s>", GetClassName(info.valueClassID));
        return;
    case kTypeObjectPtr:
    case kTypeBaseObjectPtr:
        std::snprintf(buffer, size, "%s*", GetClassName(info.valueClassID));
        return;
    case kTypeObject:
    case kTypeBaseObject:
        std::snprintf(buffer, size, "%s", GetClassName(info.valueClassID));
        return;
    case kTypeEnum:
        std::snprintf(buffer, size, "Enum");
        return;
    default:
        std::snprintf(buffer, size, "%s", typeCode < kTypeCount ? kNames[typeCode] : "");
        return;
    }
}

void GetFullTypeName(PropertyTypeInfo info, char* buffer, size_t size) {
    if (!buffer || size == 0)
        return;
    const uint32_t type = info.GetType();
    if (!IsArrayKind(type)) {
        GetTypeName(type, info, buffer, size);
        return;
    }
    GetTypeName(info.GetElementType(), info, buffer, size);
    const size_t used = std::strlen(buffer);
    if (type == kTypeStaticArray)
        std::snprintf(buffer + used, size - used, "[%i]", int(info.GetStaticCount()));
    else
        std::snprintf(buffer + used, size - used, "[]");
}

} // namespace PropertyTypeName
