#pragma once
// The accessor of one property of one object: reads and writes the value in
// place or through the property's getter and setter. A plain member without
// accessors is handled in direct mode, from a copy of its location word alone.
//
// Getter and setter slots of a descriptor hold, for StaticArray, BigArray and
// SmallArray properties, the indexed forms (IndexedGetter, IndexedSetter) cast
// to the plain slot type; every value crosses them by address.

#include "engine/object/propertydescriptor.h"

#include <cstdint>

class Object;

// A property stored indirectly lives in a holder inside the owning object.
struct IndirectHolder {
    using ChangeHandler = void (*)(void* owner, uint32_t propertyID);
    void* word;
    void* block;
    ChangeHandler handler;
    uint32_t distance; // low 30 bits: bytes from the owner to the holder
};

class PropertyAccessor {
public:
    static constexpr uint8_t kDirect = 0x1;
    static constexpr uint8_t kArray = 0x2;
    // Descriptor flags that force descriptor mode.
    static constexpr uint32_t kDescriptorOnlyFlags = 0x400 | 0x40000 | 0x80000;
    static constexpr int32_t kWhole = -1;
    static constexpr int32_t kOneElement = -2;

    using Getter = PropertyDescriptor::Getter;
    using Setter = PropertyDescriptor::Setter;
    using IndexedGetter = void (*)(const Object* object, int32_t index, void* value);
    using IndexedSetter = void (*)(Object* object, int32_t index, const void* value);

    PropertyAccessor() = default;
    PropertyAccessor(void* object, const PropertyDescriptor* descriptor) { Build(object, descriptor); }
    void Build(void* object, const PropertyDescriptor* descriptor);
    void Clear() {
        m_word = 0;
        m_object = nullptr;
        m_flags = 0;
    }
    bool IsDirect() const { return (m_flags & kDirect) != 0; }
    void* GetObject() const { return m_object; }
    // Null in direct mode.
    const PropertyDescriptor* GetDescriptor() const { return IsDirect() ? nullptr : Descriptor(); }
    // Direct mode: the same location word; descriptor mode: the same descriptor.
    bool IsSameProperty(const PropertyAccessor& other) const {
        return m_word == other.m_word && IsDirect() == other.IsDirect();
    }

    uint32_t GetValueSize() const;
    uint32_t GetComponentCount() const;
    void* GetArrayAddress() const;
    void* GetArrayData() const;

    // index -1: the whole value; -2 with useSetter on a dynamic array: the setter
    // takes one element without an index.
    void SetValue(const void* source, int32_t index, bool useSetter);
    void GetValue(void* destination, int32_t index, bool useGetter) const;

    static void CallSetter(uint32_t type, Object* object, const void* value, Setter setter);
    static void CallIndexedSetter(uint32_t type, Object* object, const void* value, IndexedSetter setter,
                                  int32_t index);
    static void CallGetter(uint32_t type, void* destination, const Object* object, Getter getter);
    static void CallIndexedGetter(uint32_t type, void* destination, const Object* object, IndexedGetter getter,
                                  int32_t index);

private:
    const PropertyDescriptor* Descriptor() const { return reinterpret_cast<const PropertyDescriptor*>(m_word); }
    uint32_t Location() const { return IsDirect() ? uint32_t(m_word) : Descriptor()->location; }
    void* ValueAddress() const;
    void NotifyChange() const;

    uintptr_t m_word = 0;
    void* m_object = nullptr;
    uint8_t m_flags = 0;
};
