#include "engine/object/propertyaccessor.h"

#include "engine/object/classmanager.h"
#include "engine/object/handle.h"
#include "engine/object/propertyarrayaccessor.h"
#include "kestle/containers/bigarray.h"
#include "kestle/containers/lstring.h"
#include "kestle/containers/smallarray.h"
#include "kestle/containers/string.h"

#include <cstring>

namespace {

using namespace PropertyTypeTable;

bool IsDynamicArray(uint32_t type) { return type == kTypeSmallArray || type == kTypeBigArray; }

uint64_t ReadUnsigned(const void* source, uint32_t size) {
    uint64_t value = 0;
    std::memcpy(&value, source, size < 8 ? size : 8); // little-endian
    return value;
}

// A value copied across a setter or getter: widened scalars, aligned vectors,
// counted handles and references, owned texts.
union Scratch {
    uint32_t u32;
    uint64_t u64;
    float f;
    alignas(16) uint8_t bytes[64];
};

bool Crosses(uint32_t type) {
    return type < kTypeCount && type != kTypeObject && type != kTypeBaseObject && !IsArrayKind(type);
}

} // namespace

void PropertyAccessor::Build(void* object, const PropertyDescriptor* descriptor) {
    m_object = object;
    m_flags = 0;
    const uint32_t type = descriptor->GetType();
    if (IsArrayKind(type))
        m_flags |= kArray;
    const bool direct = !descriptor->getter && !descriptor->setter && type != kTypeObject &&
                        type != kTypeBaseObject && !IsArrayKind(type) && !descriptor->IsBitField() &&
                        !(descriptor->flags & kDescriptorOnlyFlags);
    if (direct) {
        m_flags |= kDirect;
        m_word = descriptor->location;
    } else {
        m_word = reinterpret_cast<uintptr_t>(descriptor);
    }
}

uint32_t PropertyAccessor::GetValueSize() const {
    if (IsDirect()) {
        const uint32_t code = Location() & PropertyDescriptor::kLocTypeMask;
        return code < kTypeCount && kNativeSizes[code] > 0 ? uint32_t(kNativeSizes[code]) : 0;
    }
    const PropertyDescriptor* d = Descriptor();
    const int32_t size = d->GetTypeInfo().GetSize((m_flags & kArray) != 0);
    return size > 0 ? uint32_t(size) : 0;
}

uint32_t PropertyAccessor::GetComponentCount() const {
    static constexpr uint8_t kComponents[kTypeCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 4, 4, 9,
                                                         16, 1, 1, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 1};
    const uint32_t code = Location() & PropertyDescriptor::kLocTypeMask;
    return code < kTypeCount ? kComponents[code] : 0;
}

void* PropertyAccessor::ValueAddress() const {
    if (IsDirect())
        return static_cast<char*>(m_object) + (Location() >> PropertyDescriptor::kLocOffsetShift);
    return Descriptor()->GetRawAddress(m_object);
}

void* PropertyAccessor::GetArrayAddress() const {
    if (IsDirect())
        return nullptr;
    const uint32_t type = Descriptor()->GetType();
    return IsArrayKind(type) ? ValueAddress() : nullptr;
}

void* PropertyAccessor::GetArrayData() const {
    if (IsDirect())
        return nullptr;
    const uint32_t type = Descriptor()->GetType();
    void* address = ValueAddress();
    if (!address || !IsArrayKind(type))
        return nullptr;
    if (type == kTypeSmallArray)
        return static_cast<SmallArray<void>*>(address)->GetData();
    if (type == kTypeBigArray)
        return static_cast<BigArray<void>*>(address)->GetData();
    return address;
}

void PropertyAccessor::NotifyChange() const {
    const PropertyDescriptor* d = Descriptor();
    if (!(d->location & PropertyDescriptor::kLocIndirect) || (d->flags & PropertyDescriptor::kNoStorage))
        return;
    const auto* holder =
        reinterpret_cast<const IndirectHolder*>(static_cast<char*>(m_object) + d->GetByteOffset());
    if (holder->handler)
        holder->handler(m_object, d->propertyID);
}

void PropertyAccessor::SetValue(const void* source, int32_t index, bool useSetter) {
    if (!m_object)
        return;
    if (!IsDirect()) {
        const PropertyDescriptor* d = Descriptor();
        const uint32_t type = d->GetType();
        if (d->setter && useSetter) {
            if (IsArrayKind(type)) {
                if (index == kOneElement && IsDynamicArray(type))
                    CallSetter(d->GetElementTypeField(), static_cast<Object*>(m_object), source, d->setter);
                else
                    CallIndexedSetter(d->GetElementTypeField(), static_cast<Object*>(m_object), source,
                                      reinterpret_cast<IndexedSetter>(reinterpret_cast<void (*)()>(d->setter)), index);
            } else {
                CallSetter(type, static_cast<Object*>(m_object), source, d->setter);
            }
            NotifyChange();
            return;
        }
    }
    char* address = static_cast<char*>(ValueAddress());
    if (!address)
        return;
    uint32_t size = GetValueSize();
    uint32_t type = Location() & PropertyDescriptor::kLocTypeMask;
    if (!IsDirect()) {
        const PropertyDescriptor* d = Descriptor();
        const PropertyTypeInfo info = d->GetTypeInfo();
        type = d->GetType();
        if (m_flags & kArray) {
            if (index == kWhole) {
                if (IsDynamicArray(type)) {
                    PropertyArrayAccessor to(address, info, true);
                    to.Assign(PropertyArrayAccessor(const_cast<void*>(source), info, true));
                } else {
                    // A whole static array goes element by element.
                    const PropertyTypeInfo element = info.GetElementTypeInfo();
                    for (uint32_t i = 0; i < info.GetStaticCount(); ++i)
                        element.CopyValue(info.GetElementAddress(i, source), info.GetElementAddress(i, address));
                }
                NotifyChange();
                return;
            }
            if (IsDynamicArray(type))
                address = static_cast<char*>(GetArrayData());
            address += size_t(index) * size;
            type = d->GetElementTypeField();
        }
        if (d->IsBitField()) {
            const uint32_t unit = d->GetBitFieldUnit();
            const uint32_t width = d->GetBitFieldWidth();
            const uint32_t bit = d->GetBitIndex();
            const uint32_t valueSize = kNativeSizes[type] > 0 ? uint32_t(kNativeSizes[type]) : unit;
            const uint64_t mask = width >= 64 ? ~uint64_t(0) : ((uint64_t(1) << width) - 1);
            uint64_t word = ReadUnsigned(address, unit);
            word = (word & ~(mask << bit)) | ((ReadUnsigned(source, valueSize) & mask) << bit);
            std::memcpy(address, &word, unit);
        } else {
            switch (type) {
            case kTypeHandle:
            case kTypeSloppyHandle:
                *reinterpret_cast<Handle*>(address) = *static_cast<const Handle*>(source);
                break;
            case kTypeString:
                if (source != address)
                    *reinterpret_cast<String*>(address) = *static_cast<const String*>(source);
                break;
            case kTypeLString:
                *reinterpret_cast<LString*>(address) = *static_cast<const LString*>(source);
                break;
            case kTypeReference:
                *reinterpret_cast<Reference*>(address) = *static_cast<const Reference*>(source);
                break;
            default:
                PropertyTypeInfo{info.valueClassID,
                                 (info.typeWord & ~(0x3Fu << 16)) | (type << 16)}
                    .CopyValue(source, address);
                break;
            }
        }
        NotifyChange();
        return;
    }
    switch (type) {
    case kTypeHandle:
    case kTypeSloppyHandle:
        *reinterpret_cast<Handle*>(address) = *static_cast<const Handle*>(source);
        break;
    case kTypeString:
        if (source != address)
            *reinterpret_cast<String*>(address) = *static_cast<const String*>(source);
        break;
    case kTypeLString:
        *reinterpret_cast<LString*>(address) = *static_cast<const LString*>(source);
        break;
    case kTypeReference:
        *reinterpret_cast<Reference*>(address) = *static_cast<const Reference*>(source);
        break;
    default:
        if (source != address)
            std::memcpy(address, source, size);
        break;
    }
}

void PropertyAccessor::GetValue(void* destination, int32_t index, bool useGetter) const {
    if (!m_object)
        return;
    const PropertyDescriptor* d = IsDirect() ? nullptr : Descriptor();
    if (d && d->getter && useGetter && !IsDynamicArray(d->GetType())) {
        if (m_flags & kArray)
            CallIndexedGetter(d->GetElementTypeField(), destination, static_cast<const Object*>(m_object),
                              reinterpret_cast<IndexedGetter>(reinterpret_cast<void (*)()>(d->getter)), index);
        else
            CallGetter(d->GetType(), destination, static_cast<const Object*>(m_object), d->getter);
        return;
    }
    char* address = static_cast<char*>(ValueAddress());
    if (!address)
        return;
    uint32_t type = Location() & PropertyDescriptor::kLocTypeMask;
    uint32_t size = type < kTypeCount && kNativeSizes[type] > 0 ? uint32_t(kNativeSizes[type]) : 0;
    if (d) {
        const PropertyTypeInfo info = d->GetTypeInfo();
        type = d->GetType();
        if (m_flags & kArray) {
            size = GetValueSize();
            if (index == kWhole) {
                if (IsDynamicArray(type)) {
                    PropertyArrayAccessor to(destination, info, true);
                    to.Assign(PropertyArrayAccessor(address, info, true));
                } else {
                    const PropertyTypeInfo element = info.GetElementTypeInfo();
                    for (uint32_t i = 0; i < info.GetStaticCount(); ++i)
                        element.CopyValue(info.GetElementAddress(i, address), info.GetElementAddress(i, destination));
                }
                return;
            }
            if (IsDynamicArray(type))
                address = static_cast<char*>(GetArrayData());
            address += size_t(index) * size;
            type = d->GetElementTypeField();
        }
        if (d->IsBitField()) {
            const uint32_t unit = d->GetBitFieldUnit();
            const uint32_t width = d->GetBitFieldWidth();
            const uint64_t mask = width >= 64 ? ~uint64_t(0) : ((uint64_t(1) << width) - 1);
            const uint64_t value = (ReadUnsigned(address, unit) >> d->GetBitIndex()) & mask;
            const uint32_t valueSize = kNativeSizes[type] > 0 ? uint32_t(kNativeSizes[type]) : unit;
            std::memcpy(destination, &value, valueSize);
            return;
        }
    }
    switch (type) {
    case kTypeObject:
    case kTypeBaseObject:
        *static_cast<void**>(destination) = address;
        break;
    case kTypeHandle:
    case kTypeSloppyHandle:
        *static_cast<Handle*>(destination) = *reinterpret_cast<const Handle*>(address);
        break;
    case kTypeString:
        if (destination != address)
            *static_cast<String*>(destination) = *reinterpret_cast<const String*>(address);
        break;
    case kTypeLString:
        if (destination != address)
            *static_cast<LString*>(destination) = *reinterpret_cast<const LString*>(address);
        break;
    case kTypeReference:
        *static_cast<Reference*>(destination) = *reinterpret_cast<const Reference*>(address);
        break;
    default:
        if (destination != address && size)
            std::memcpy(destination, address, size);
        break;
    }
}

namespace {

// Builds the value a setter receives from the member's bytes; returns its address.
const void* PrepareArgument(uint32_t type, const void* value, Scratch& scratch, Handle& handle, Reference& reference) {
    switch (type) {
    case kTypeBool:
    case kTypeChar:
    case kTypeS8:
    case kTypeU8:
        scratch.u32 = *static_cast<const uint8_t*>(value);
        return &scratch;
    case kTypeS16:
    case kTypeU16: {
        uint16_t v;
        std::memcpy(&v, value, 2);
        scratch.u32 = v;
        return &scratch;
    }
    case kTypeVector4:
    case kTypeQuaternion:
    case kTypeMatrix44:
        std::memcpy(scratch.bytes, value, size_t(kNativeSizes[type]));
        return scratch.bytes;
    case kTypeHandle:
    case kTypeSloppyHandle:
        handle = *static_cast<const Handle*>(value);
        return &handle;
    case kTypeReference:
        reference = *static_cast<const Reference*>(value);
        return &reference;
    default:
        return value;
    }
}

} // namespace

void PropertyAccessor::CallSetter(uint32_t type, Object* object, const void* value, Setter setter) {
    if (!setter || !Crosses(type))
        return;
    Scratch scratch;
    Handle handle;
    Reference reference;
    setter(object, PrepareArgument(type, value, scratch, handle, reference));
}

void PropertyAccessor::CallIndexedSetter(uint32_t type, Object* object, const void* value, IndexedSetter setter,
                                         int32_t index) {
    if (!setter || !Crosses(type))
        return;
    Scratch scratch;
    Handle handle;
    Reference reference;
    setter(object, index, PrepareArgument(type, value, scratch, handle, reference));
}

namespace {

// Lets the getter fill a temporary of the type, then moves it to the destination.
template <typename Call>
void ThroughTemporary(uint32_t type, void* destination, Call call) {
    switch (type) {
    case kTypeHandle:
    case kTypeSloppyHandle: {
        Handle temporary;
        call(&temporary);
        *static_cast<Handle*>(destination) = temporary;
        return;
    }
    case kTypeReference: {
        Reference temporary;
        call(&temporary);
        *static_cast<Reference*>(destination) = temporary;
        return;
    }
    case kTypeString: {
        String temporary;
        call(&temporary);
        *static_cast<String*>(destination) = temporary;
        return;
    }
    case kTypeLString: {
        LString temporary;
        call(&temporary);
        *static_cast<LString*>(destination) = temporary;
        return;
    }
    default: {
        Scratch scratch;
        std::memset(&scratch, 0, sizeof(scratch));
        call(scratch.bytes);
        std::memcpy(destination, scratch.bytes, size_t(kNativeSizes[type]));
        return;
    }
    }
}

} // namespace

void PropertyAccessor::CallGetter(uint32_t type, void* destination, const Object* object, Getter getter) {
    if (!getter || !Crosses(type))
        return;
    ThroughTemporary(type, destination, [&](void* slot) { getter(object, slot); });
}

void PropertyAccessor::CallIndexedGetter(uint32_t type, void* destination, const Object* object,
                                         IndexedGetter getter, int32_t index) {
    if (!getter || !Crosses(type))
        return;
    ThroughTemporary(type, destination, [&](void* slot) { getter(object, index, slot); });
}
