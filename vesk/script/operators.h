#pragma once
// The interpreter's arithmetic, comparison, logical, bitwise, conversion and string
// operators: each works on the player's operand stack (the top is the right-hand
// operand) and pushes one result through the canonical setter. Answers false when
// the result could not be pushed (scripts aborted or no memory).

#include <cstdint>

namespace Vesk {

class CorePlayer;

namespace Operators {
// SWF 4 numeric forms.
bool Add(CorePlayer* core);
bool Subtract(CorePlayer* core);
bool Multiply(CorePlayer* core);
bool Divide(CorePlayer* core);
bool Modulo(CorePlayer* core);
bool Increment(CorePlayer* core);
bool Decrement(CorePlayer* core);
bool Equals(CorePlayer* core);
bool Less(CorePlayer* core);
bool And(CorePlayer* core);
bool Or(CorePlayer* core);
bool Not(CorePlayer* core);
// SWF 5 typed forms.
bool Add2(CorePlayer* core);
bool Less2(CorePlayer* core);
bool Greater(CorePlayer* core);
bool Equals2(CorePlayer* core);
bool StrictEquals(CorePlayer* core);
bool InstanceOf(CorePlayer* core);
bool ToNumber(CorePlayer* core);
bool ToString(CorePlayer* core);
bool ToInteger(CorePlayer* core);
bool TypeOf(CorePlayer* core);
// Bit operators (32-bit; shift counts use their low 5 bits).
bool BitAnd(CorePlayer* core);
bool BitOr(CorePlayer* core);
bool BitXor(CorePlayer* core);
bool BitLShift(CorePlayer* core);
bool BitRShift(CorePlayer* core);
bool BitURShift(CorePlayer* core);
// String operators count UTF-8 characters in every version.
bool StringEquals(CorePlayer* core);
bool StringLess(CorePlayer* core);
bool StringGreater(CorePlayer* core);
bool StringAdd(CorePlayer* core);
bool StringLength(CorePlayer* core);
bool StringExtract(CorePlayer* core);
bool CharToAscii(CorePlayer* core);
bool AsciiToChar(CorePlayer* core);
bool RandomNumber(CorePlayer* core);
bool GetTime(CorePlayer* core);

// Helpers the operators share with the natives.
// Characters (UTF-8 sequences) of text.
int32_t Utf8CharacterCount(const char* text);
// Byte offset of the character at position (clamped).
int32_t Utf8Offset(const char* text, int32_t position);
// First 16-bit code of UTF-8 text; 0 for the empty text.
uint32_t FirstCharacterCode(const char* text);
// Compares by 16-bit codes: the difference of the first unequal codes.
int32_t CompareByCodes(const char* a, const char* b);
} // namespace Operators

} // namespace Vesk
