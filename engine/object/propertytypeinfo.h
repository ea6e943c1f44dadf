#pragma once
// The type information every reflected member carries: value class (or enum) id
// and the type word. Sizes and alignments answered here are native (what the
// value occupies in memory); GetStoredSize answers what the fast-load encoding
// stores for plain values. Values described by a type information alone (dynamic
// properties, array elements) are built, copied and destroyed through it.

#include "engine/object/propertytype.h"

#include <cstddef>
#include <cstdint>

struct PropertyTypeInfo {
    ClassID valueClassID;
    uint32_t typeWord;

    static constexpr uint32_t kStaticCountMask = 0x7FFF;
    static constexpr uint32_t kGenericValue = 1u << 15;
    static constexpr uint32_t kTypeShift = 16;
    static constexpr uint32_t kBitFieldBit = 1u << 22;
    static constexpr uint32_t kElementShift = 23;
    static constexpr int32_t kUnknownSize = -1;
    static constexpr int32_t kClassAlignment = 255;

    uint32_t GetType() const { return (typeWord >> kTypeShift) & 0x3F; }
    uint32_t GetElementType() const { return (typeWord >> kElementShift) & 0x3F; }
    // The element code for arrays, the type code otherwise.
    uint32_t GetEffectiveType() const {
        const uint32_t type = GetType();
        return PropertyTypeTable::IsArrayKind(type) ? GetElementType() : type;
    }
    bool IsGeneric() const { return (typeWord & kGenericValue) != 0; }
    bool IsBitField() const { return (typeWord & kBitFieldBit) != 0; }
    uint32_t GetStaticCount() const { return typeWord & kStaticCountMask; }
    // An object-like value of a class that is not present, kept in a GenericObject.
    bool IsGenericObjectValue() const {
        return IsGeneric() && !IsBitField() && PropertyTypeTable::IsObjectKind(GetEffectiveType());
    }

    // Native byte size (of the element with useElement), or -1.
    int32_t GetSize(bool useElement = false) const;
    // Bytes of a plain value (codes 0-17, 25) in stored data, or -1.
    int32_t GetStoredSize(bool useElement = false) const;
    // Object size of the value class (registered or alias), or -1.
    int32_t GetClassSize() const;
    // 1-127, or 255 when no class gives it.
    int32_t GetAlignment() const;
    // Of the element type; false for types that are not plain.
    bool GetComponents(uint32_t* componentSize, uint32_t* componentCount) const;
    PropertyTypeInfo GetElementTypeInfo() const;
    uint32_t GetArrayCount(const void* array) const;
    void* GetElementAddress(uint32_t index, const void* array) const;
    bool AreClassesRegistered() const;

    // The member holds (or its non-packed array's elements are) Object/ObjectPtr,
    // resp. BaseObjectPtr/BaseObject.
    bool IsObject() const;
    bool IsBaseObject() const;

    // Per-type value rules; the value must be built before Copy, Detach, Release
    // and Destroy.
    // False for an object value (or static array of them) whose class is
    // neither a value class nor creatable: its storage could not hold a built
    // object, so no value of this type may be made.
    bool CanConstructValue() const;
    void ConstructValue(void* value) const;
    void DetachValue(void* value) const;
    void ReleaseOwnedPointers(void* value) const;
    void CopyValue(const void* source, void* destination) const;
    void DestroyValue(void* value) const;

    bool operator==(const PropertyTypeInfo& other) const {
        return valueClassID == other.valueClassID && typeWord == other.typeWord;
    }
};

// Type names for diagnostics and tools (PropertyType itself names the code enum).
namespace PropertyTypeName {
// The registered class's name, else "ClassID(0x%x)" in a per-thread temporary buffer.
const char* GetClassName(ClassID id);
// One type's name, cut to the buffer (always terminated when size > 0).
void GetTypeName(uint32_t typeCode, PropertyTypeInfo info, char* buffer, size_t size);
// With the array suffix: "[n]" for static arrays, "[]" for dynamic ones.
void GetFullTypeName(PropertyTypeInfo info, char* buffer, size_t size);
} // namespace PropertyTypeName
