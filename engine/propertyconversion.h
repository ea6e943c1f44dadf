#pragma once
// Conversion of a stored value of one property type into another: numbers
// between the numeric types (cut to the low bits, extended by the source's
// signedness, floats truncated toward zero) and vectors between each other.
// Any other pair converts to nothing.

#include <cstdint>

namespace PropertyConversion {

// True when ConvertValue supports the pair (nothing is read or written).
bool CanConvert(uint32_t sourceType, uint32_t destinationType);
// Writes the converted value; false (nothing written) for an unsupported pair.
bool ConvertValue(uint32_t sourceType, uint32_t destinationType, const void* source, void* destination);

} // namespace PropertyConversion
