#pragma once
// The calling thread's x87 floating-point control word. On x86-64 float and double
// arithmetic runs on SSE, which this word does not touch; it governs x87 code only
// (long double).

#include <cstdint>

namespace Platform {

uint16_t GetX87ControlWord();
void SetX87ControlWord(uint16_t word);

} // namespace Platform
