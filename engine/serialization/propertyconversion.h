#pragma once
// Reconciling stored values with declared members: enum entries found by value
// or by the CRC-32 of their names, and values converted in place between
// property types (numbers between numeric types; pointers, handles and
// references between each other).

#include "engine/object/propertytypeinfo.h"

#include <cstdint>

struct EnumDescriptor;

namespace PropertyConversion {

// Index of the entry, or -1.
int32_t EnumIndexOfValue(const EnumDescriptor* descriptor, int32_t value);
int32_t EnumIndexOfNameID(const EnumDescriptor* descriptor, uint32_t nameID);

bool IsConvertible(uint32_t storedType, uint32_t declaredType);
// Converts the value in place (the buffer holds a built value of the stored
// type, at least 8 bytes, 8-aligned); afterwards it holds a built value of the
// declared type. False, with the value untouched, when not convertible.
bool ConvertValue(uint32_t storedType, uint32_t declaredType, void* value, PropertyTypeInfo declared);

} // namespace PropertyConversion
