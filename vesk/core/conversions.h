#pragma once
// Conversions between script value kinds, with the rules that follow the SWF
// version of the running movie (SWF 7 rules from version 7, UTF-8 strings from 6),
// and the number/text routines underneath them. Texts come from the player's memory
// (PlayerMemory::Free them).

#include "vesk/core/scriptvalue.h"

#include <cstddef>
#include <cstdint>

namespace Vesk {

class CorePlayer;
struct NameEntry;

// Longest NumberToText result: sign, 16 digits, point, "e-324" and the terminator.
constexpr size_t kNumberTextCapacity = 32;

// Writes the player's text of x into out; answers its length.
size_t NumberToText(double x, char* out);
char* NumberToString(CorePlayer* core, double x);
// Digits of value in radix 2..36 (0 when the radix is out of range); the magnitude as unsigned.
size_t IntegerToText(int32_t value, int32_t radix, char* out);
char* IntegerToString(CorePlayer* core, int32_t value, int32_t radix);
double ScaleByPowerOfTen(int32_t n, double x);
// out unchanged on failure.
bool ParseInteger(const char* text, int32_t* out, int32_t radix, bool whole);
bool ParseDecimal(const char* text, double* out, bool whole);

// The rules of the running movie.
bool Swf7Rules(const CorePlayer* core);

char* ToStringValue(CorePlayer* core, const ScriptValue& value);
double ToNumberValue(CorePlayer* core, const ScriptValue& value, bool strict = false);
// The number of a text by the string rule (hex, octal, decimal); NaN when not a number.
double TextToNumber(const char* text);
int32_t ToBooleanValue(CorePlayer* core, const ScriptValue& value);
int32_t ToInt32Value(CorePlayer* core, const ScriptValue& value);
int32_t DoubleToInt32(double d);
// A counted name: the caller releases it.
NameEntry* ValueToPropertyName(CorePlayer* core, const ScriptValue& value);
const char* TypeOfValue(const ScriptValue& value);
int32_t EqualsValues(CorePlayer* core, const ScriptValue& a, int32_t kindA, const ScriptValue& b, int32_t kindB);
// 1 (a < b), 0, or -1 (undefined).
int32_t LessThanValues(CorePlayer* core, const ScriptValue& a, const ScriptValue& b);

// Strings by SWF version: characters are UTF-8 sequences from SWF 6, bytes before
// (a double-byte pair counting once when multiByte is asked and the page has lead bytes).
bool IsLeadByte(uint8_t byte, int32_t codePage);
int32_t StringLength(const char* text, int32_t version, int32_t codePage, bool multiByte);
// Byte offset after n characters (clamped to the text).
int32_t AdvanceCharacters(const char* text, int32_t n, int32_t version, int32_t codePage, bool multiByte);
int32_t CompareStrings(const char* a, const char* b, int32_t version, int32_t codePage);
// start and count clamped to the characters there; a new text.
char* Substring(CorePlayer* core, const char* text, int32_t start, int32_t count, int32_t version,
                int32_t codePage, bool multiByte);

// Small text helpers of the core.
namespace StringHelpers {
uint32_t Length(const char* text);
int32_t Compare(const char* a, const char* b);
int32_t CompareN(const char* a, const char* b, size_t n);
// A copy from the player's memory; none for none or without memory.
char* Duplicate(CorePlayer* core, const char* text);
} // namespace StringHelpers

} // namespace Vesk
