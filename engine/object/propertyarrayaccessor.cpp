#include "engine/object/propertyarrayaccessor.h"

#include "engine/object/genericobject.h"
#include "engine/object/handle.h"
#include "kestle/containers/bigarray.h"
#include "kestle/containers/lstring.h"
#include "kestle/containers/smallarray.h"
#include "kestle/containers/string.h"
#include "kestle/memory/memalloc.h"

#include <cstring>
#include <new>

namespace {
SmallArray<void>* Small(void* a) { return static_cast<SmallArray<void>*>(a); }
BigArray<void>* Big(void* a) { return static_cast<BigArray<void>*>(a); }
} // namespace

uint32_t ArrayRef::Count() const { return small ? Small(array)->GetSize() : Big(array)->GetSize(); }
void* ArrayRef::Data() const { return small ? Small(array)->GetData() : Big(array)->GetData(); }

bool ArrayRef::Reserve(uint32_t n, uint32_t elementSize) {
    if (n == 0)
        return true;
    return small ? Small(array)->Reserve(n, elementSize, nullptr) : Big(array)->Reserve(n, elementSize, nullptr);
}

bool ArrayRef::SetCountUninit(uint32_t n, uint32_t elementSize) {
    if (n > Count() && !Reserve(n, elementSize))
        return false;
    ForceCount(n);
    return true;
}

bool ArrayRef::InsertGap(uint32_t index, uint32_t elementSize) {
    if (small)
        return Small(array)->InsertGap(index, elementSize, nullptr);
    BigArray<void>* a = Big(array);
    const uint32_t n = a->GetSize();
    if (n == a->GetCapacity() && !a->Reserve(BigArray<void>::NextCapacity(a->GetCapacity()), elementSize, nullptr))
        return false;
    char* data = static_cast<char*>(a->GetData());
    std::memmove(data + size_t(index + 1) * elementSize, data + size_t(index) * elementSize,
                 size_t(n - index) * elementSize);
    a->ForceSize(n + 1);
    return true;
}

void ArrayRef::RemoveOrdered(uint32_t index, uint32_t elementSize) {
    small ? Small(array)->RemoveAt(index, elementSize) : Big(array)->RemoveAt(index, elementSize);
}

void ArrayRef::Remove(uint32_t index, uint32_t elementSize) {
    small ? Small(array)->Remove(index, elementSize) : Big(array)->Remove(index, elementSize);
}

void ArrayRef::ForceCount(uint32_t n) { small ? Small(array)->ForceSize(n) : Big(array)->ForceSize(n); }

void ArrayRef::FreeStorage() {
    if (small) {
        Small(array)->Clear();
        return;
    }
    // Frees owned storage first.
    Big(array)->SetStorage(nullptr, 0, 0, true, true);
}

PropertyArrayAccessor::PropertyArrayAccessor(ArrayRef array, PropertyTypeInfo info, bool ownsPointees)
    : m_array(array), m_info(info) {
    const uint32_t element = info.GetElementType();
    if (PropertyTypeTable::IsObjectKind(element) && !info.IsBitField() && info.IsGeneric())
        m_flags |= kGenericElements;
    if (ownsPointees)
        m_flags |= kOwnsPointees;
    if (m_flags & kGenericElements) {
        m_kind = Kind::Generic;
        m_elementSize = sizeof(GenericObject);
        return;
    }
    switch (element) {
    case kTypeHandle:
    case kTypeSloppyHandle:
        m_kind = Kind::Handle;
        break;
    case kTypeReference:
        m_kind = Kind::Reference;
        break;
    case kTypeString:
        m_kind = Kind::String;
        break;
    case kTypeLString:
        m_kind = Kind::LString;
        break;
    case kTypeBaseObject:
        m_kind = Kind::BaseObject;
        break;
    case kTypeObjectPtr:
    case kTypeBaseObjectPtr:
        m_kind = Kind::Pointer;
        break;
    default:
        m_kind = Kind::Raw;
        break;
    }
    const int32_t size = info.GetSize(true);
    m_elementSize = size > 0 ? uint32_t(size) : 0;
}

void PropertyArrayAccessor::Build(void* element) const {
    switch (m_kind) {
    case Kind::Generic:
        new (element) GenericObject();
        break;
    case Kind::Handle:
        new (element) Handle();
        break;
    case Kind::Reference:
        new (element) Reference();
        break;
    case Kind::String:
        new (element) String();
        break;
    case Kind::LString:
        new (element) LString();
        break;
    case Kind::BaseObject:
        GetElementTypeInfo().ConstructValue(element);
        break;
    case Kind::Pointer:
        std::memset(element, 0, m_elementSize);
        break;
    case Kind::Raw:
        break;
    }
}

void PropertyArrayAccessor::Release(void* element) const {
    switch (m_kind) {
    case Kind::Generic:
        static_cast<GenericObject*>(element)->~GenericObject();
        break;
    case Kind::Handle:
        static_cast<Handle*>(element)->~Handle();
        break;
    case Kind::Reference:
        static_cast<Reference*>(element)->~Reference();
        break;
    case Kind::String:
        static_cast<String*>(element)->~String();
        break;
    case Kind::LString:
        static_cast<LString*>(element)->~LString();
        break;
    case Kind::BaseObject: {
        // Destroying an object value detaches it first.
        GetElementTypeInfo().DestroyValue(element);
        break;
    }
    case Kind::Pointer:
        if ((m_flags & kOwnsPointees) && !m_info.IsBitField())
            GetElementTypeInfo().ReleaseOwnedPointers(element);
        break;
    case Kind::Raw:
        break;
    }
}

bool PropertyArrayAccessor::Resize(uint32_t n) {
    const uint32_t count = Count();
    if (n == count)
        return true;
    if (m_elementSize == 0)
        return false;
    if (n > count) {
        if (!m_array.SetCountUninit(n, m_elementSize))
            return false;
        for (uint32_t i = count; i < n; ++i)
            Build(ElementAddress(i));
        return true;
    }
    for (uint32_t i = n; i < count; ++i)
        Release(ElementAddress(i));
    m_array.ForceCount(n);
    return true;
}

int32_t PropertyArrayAccessor::InsertAt(uint32_t index) {
    const uint32_t count = Count();
    if (index > count)
        index = count;
    if (m_elementSize == 0 || !m_array.InsertGap(index, m_elementSize))
        return -1;
    Build(ElementAddress(index));
    return int32_t(index);
}

void* PropertyArrayAccessor::RemoveAt(uint32_t index) {
    if (index >= Count())
        return ElementAddress(index);
    Release(ElementAddress(index));
    if (m_kind == Kind::BaseObject)
        m_array.Remove(index, m_elementSize);
    else
        m_array.RemoveOrdered(index, m_elementSize);
    return ElementAddress(index);
}

void PropertyArrayAccessor::Swap(uint32_t i, uint32_t j) {
    // Exchanging two generic stand-ins is left undone, as their users expect.
    if (i == j || m_kind == Kind::Generic || i >= Count() || j >= Count())
        return;
    void* a = ElementAddress(i);
    void* b = ElementAddress(j);
    if (m_kind == Kind::BaseObject) {
        alignas(16) unsigned char local[256];
        void* temp = local;
        void* heap = nullptr;
        if (m_elementSize > sizeof(local)) {
            heap = System::Memory::AllocateBlockAligned(m_elementSize, 16);
            if (!heap)
                return;
            temp = heap;
        }
        const PropertyTypeInfo info = GetElementTypeInfo();
        info.ConstructValue(temp);
        info.CopyValue(a, temp);
        info.CopyValue(b, a);
        info.CopyValue(temp, b);
        info.DestroyValue(temp);
        System::Memory::FreeBlock(heap);
        return;
    }
    // Every other kind is a relocatable value: exchanging bytes keeps counts and
    // texts balanced.
    unsigned char temp[64];
    for (uint32_t done = 0; done < m_elementSize; done += sizeof(temp)) {
        const uint32_t n = m_elementSize - done < sizeof(temp) ? m_elementSize - done : uint32_t(sizeof(temp));
        std::memcpy(temp, static_cast<char*>(a) + done, n);
        std::memmove(static_cast<char*>(a) + done, static_cast<char*>(b) + done, n);
        std::memcpy(static_cast<char*>(b) + done, temp, n);
    }
}

void PropertyArrayAccessor::Clear() {
    const uint32_t count = Count();
    for (uint32_t i = 0; i < count; ++i)
        Release(ElementAddress(i));
    m_array.ForceCount(0);
    m_array.FreeStorage();
}

bool PropertyArrayAccessor::Assign(const PropertyArrayAccessor& source) {
    const uint32_t n = source.Count();
    if (Count() != n && !Resize(n))
        return false;
    const uint32_t element = m_info.GetElementType();
    const bool plain = m_kind == Kind::Raw || (m_kind == Kind::Pointer && !(m_flags & kOwnsPointees));
    if (plain || element <= kTypeObjectID) {
        if (n)
            std::memmove(ElementAddress(0), source.ElementAddress(0), size_t(n) * m_elementSize);
        return true;
    }
    const PropertyTypeInfo info = GetElementTypeInfo();
    for (uint32_t i = 0; i < n; ++i)
        info.CopyValue(source.ElementAddress(i), ElementAddress(i));
    return true;
}

int32_t PropertyArrayAccessor::FindByFatherID(ObjectID fatherID, uint32_t start) const {
    if (m_kind != Kind::Generic)
        return -1;
    const uint32_t count = Count();
    for (uint32_t i = start; i < count; ++i)
        if (static_cast<const GenericObject*>(ElementAddress(i))->FatherID == fatherID)
            return int32_t(i);
    return -1;
}

void PropertyArrayAccessor::ConstructElement(uint32_t index) { Build(ElementAddress(index)); }
void PropertyArrayAccessor::DestroyElement(uint32_t index) { Release(ElementAddress(index)); }
