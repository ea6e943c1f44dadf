#pragma once
// The calling thread's x87 floating-point control word. Role threads run with all
// exceptions masked, 53-bit precision and rounding toward zero; that governs x87
// (long double) arithmetic only, float and double arithmetic is unchanged.

#include <cstdint>

namespace System::Fpu {

// All exceptions masked, 53-bit precision, rounding toward zero.
constexpr uint16_t kDefaultSetBits = 0x0E3F;
// Precision bit 8 and the infinity control, bit 12.
constexpr uint16_t kDefaultClearBits = 0x1100;

uint16_t GetControlWord();
void SetControlWord(uint16_t word);
// new word = (old and not mask) or (value and mask)
void SetControlWordMasked(uint16_t value, uint16_t mask);
void SetDefaultControlWord();

} // namespace System::Fpu
