#pragma once
// One reflected member: flags, id, type information and where the value lives.
// Records are static, filled where the class is declared; Prepare completes the
// location word when the class is registered.

#include "engine/object/propertytype.h"
#include "engine/object/propertytypeinfo.h"

#include <cstdint>

class ClassDescriptor;
class Object;


class PropertyDescriptor {
public:
    // Property flags.
    static constexpr uint32_t kSaved = 0x1;
    static constexpr uint32_t kHasGetter = 0x4;
    static constexpr uint32_t kHasSetter = 0x8;
    static constexpr uint32_t kNoStorage = 0x10;
    static constexpr uint32_t kChangeTracked = 0x20;
    static constexpr uint32_t kInlined = 0x40;
    static constexpr uint32_t kOwnsPointer = 0x200;
    static constexpr uint32_t kIndirect = 0x400;
    static constexpr uint32_t kOwnsReference = 0x4000;
    static constexpr uint32_t kFlagged = 0x8000;
    static constexpr uint32_t kNotFromBlock = 0x10000;
    static constexpr uint32_t kNotFromBlockBinary = 0x20000;

    // Type word fields.
    static constexpr uint32_t kStaticCountMask = 0x7FFF;
    static constexpr uint32_t kGenericValue = 1u << 15;
    static constexpr uint32_t kTypeShift = 16;
    static constexpr uint32_t kBitFieldBit = 1u << 22;
    static constexpr uint32_t kElementShift = 23;

    // Location word fields.
    static constexpr uint32_t kLocTypeMask = 0x1F;
    static constexpr uint32_t kLocBitIndexShift = 5;
    static constexpr uint32_t kLocWidthShift = 11;
    static constexpr uint32_t kLocBitField = 1u << 16;
    static constexpr uint32_t kLocIndirect = 1u << 17;
    static constexpr uint32_t kLocOffsetShift = 18;
    // Largest byte offset a location word holds.
    static constexpr uint32_t kMaxByteOffset = 16383;

    using Getter = void (*)(const Object* object, void* value);
    using Setter = void (*)(Object* object, const void* value);

    uint32_t flags;
    uint32_t propertyID;
    ClassID valueClassID;
    uint32_t typeWord;
    uint32_t location;
    Getter getter;
    Setter setter;
    uint32_t reserved;

    // A zeroed record with the given type information and flags, prepared.
    static PropertyDescriptor Make(PropertyTypeInfo info, uint32_t propertyFlags);
    // Assigns type information and flags without clearing id and location.
    void Assign(PropertyTypeInfo info, uint32_t propertyFlags);

    // Copies the bit-field width and the bit-field and indirect bits into the
    // location word and writes the (element) type code into its bits 0-4.
    void Prepare();

    static constexpr uint32_t MakeTypeWord(uint32_t type, uint32_t elementType = 0, uint32_t count = 0) {
        return (type << kTypeShift) | (elementType << kElementShift) | (count & kStaticCountMask);
    }
    static constexpr uint32_t MakeBitFieldTypeWord(uint32_t type, uint32_t width, uint32_t unitCode) {
        return (type << kTypeShift) | kBitFieldBit | (width << kElementShift) | (unitCode << 29);
    }
    static constexpr uint32_t MakeLocation(uint32_t byteOffset, uint32_t innerOffset = 0) {
        return (byteOffset << kLocOffsetShift) | ((innerOffset & 0x7FF) << kLocBitIndexShift);
    }

    uint32_t GetType() const { return (typeWord >> kTypeShift) & 0x3F; }
    uint32_t GetElementTypeField() const { return (typeWord >> kElementShift) & 0x3F; }
    // The element type for arrays, the member's own type otherwise.
    uint32_t GetValueType() const {
        const uint32_t type = GetType();
        return PropertyTypeTable::IsArrayKind(type) ? GetElementTypeField() : type;
    }
    bool IsBitField() const { return (typeWord & kBitFieldBit) != 0; }
    uint32_t GetBitFieldWidth() const { return (typeWord >> kElementShift) & 0x1F; }
    uint32_t GetBitFieldUnit() const { return PropertyTypeTable::kBitFieldUnits[(typeWord >> 29) & 3]; }
    uint32_t GetStaticCount() const { return typeWord & kStaticCountMask; }
    uint32_t GetByteOffset() const { return location >> kLocOffsetShift; }
    uint32_t GetBitIndex() const { return (location >> kLocBitIndexShift) & 0x3F; }
    // The 11-bit offset inside an indirect block (bits 5-15).
    uint32_t GetInnerOffset() const { return (location >> kLocBitIndexShift) & 0x7FF; }
    PropertyTypeInfo GetTypeInfo() const { return {valueClassID, typeWord}; }

    void SetFlags(uint32_t bits) { flags |= bits; }
    void ClearFlags(uint32_t bits) { flags &= ~bits; }
    // Copies every location field of another record.
    void CopyLocation(const PropertyDescriptor& other) { location = other.location; }

    // Null without storage; the indirect block's inner address when indirect.
    void* GetRawAddress(const void* object) const;
    // As GetRawAddress, then through the member's type: the visible object of a
    // handle-like member, the stored pointer of a pointer member.
    void* GetValueAddress(const void* object) const;
    // The element pointer of SmallArray and BigArray members, else the address.
    void* GetArrayData(const void* object) const;
    uint32_t GetArrayCount(const void* object) const;
    // Bytes of one element in memory, 0 when unknown.
    uint32_t GetElementSize() const;
    void* GetElementAddress(const void* object, uint32_t index) const;
    void* GetElementObject(const void* object, uint32_t index) const;

    bool OwnsObjects() const;
    bool OwnsObjects(bool element, bool ownedOnly) const;
    // Owned (1) or not (0) by the (element) type and ownership flags.
    uint32_t GetStorageKind() const;
    // The class of a value found at this member (resolved: value is already the object).
    const ClassDescriptor* GetValueClassDescriptor(const void* value, bool resolved) const;
};
