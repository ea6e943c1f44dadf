#pragma once
// The 31 value kinds a reflected member can have. The stored table (names in
// 17-byte slots, 16-bit sizes, 8-bit alignments) is what stored data and tools
// see; handle-like and pointer kinds are 4 bytes there. In memory those kinds
// are one native pointer, so the native table is kept apart.

#include <cstdint>

using ClassID = uint32_t;
using ObjectID = uint32_t;

enum PropertyType : uint32_t {
    kTypeBool = 0,
    kTypeChar = 1,
    kTypeS8 = 2,
    kTypeU8 = 3,
    kTypeS16 = 4,
    kTypeU16 = 5,
    kTypeS32 = 6,
    kTypeU32 = 7,
    kTypeS64 = 8,
    kTypeU64 = 9,
    kTypeFloat = 10,
    kTypeVector2 = 11,
    kTypeVector3 = 12,
    kTypeVector4 = 13,
    kTypeQuaternion = 14,
    kTypeMatrix33 = 15,
    kTypeMatrix44 = 16,
    kTypeObjectID = 17,
    kTypeHandle = 18,
    kTypeObject = 19,
    kTypeObjectPtr = 20,
    kTypeBaseObjectPtr = 21,
    kTypeBaseObject = 22,
    kTypeStaticArray = 23,
    kTypeBigArray = 24,
    kTypeEnum = 25,
    kTypeString = 26,
    kTypeLString = 27,
    kTypeReference = 28,
    kTypeSmallArray = 29,
    kTypeSloppyHandle = 30,
};

namespace PropertyTypeTable {

constexpr uint32_t kTypeCount = 31;
// Width of one name slot in the stored table.
constexpr uint32_t kNameSlot = 17;

extern const char kNames[kTypeCount][kNameSlot];
// -1: given by the class descriptor (embedded objects) or by element type and count (arrays).
extern const int16_t kStoredSizes[kTypeCount];
extern const int8_t kStoredAlignments[kTypeCount];
extern const int16_t kNativeSizes[kTypeCount];
extern const int8_t kNativeAlignments[kTypeCount];

// Storage unit in bytes of a packed bit-field, indexed by type bits 29-30.
inline constexpr uint8_t kBitFieldUnits[4] = {1, 2, 4, 8};

constexpr bool IsObjectKind(uint32_t type) {
    return (type >= kTypeHandle && type <= kTypeBaseObject) || type == kTypeReference || type == kTypeSloppyHandle;
}
constexpr bool IsHandleKind(uint32_t type) {
    return type == kTypeHandle || type == kTypeReference || type == kTypeSloppyHandle;
}
constexpr bool IsArrayKind(uint32_t type) {
    return type == kTypeStaticArray || type == kTypeBigArray || type == kTypeSmallArray;
}

} // namespace PropertyTypeTable
