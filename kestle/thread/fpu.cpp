#include "kestle/thread/fpu.h"

#include "platform/fpu/fpu.h"

namespace System::Fpu {

uint16_t GetControlWord() { return Platform::GetX87ControlWord(); }

void SetControlWord(uint16_t word) { Platform::SetX87ControlWord(word); }

void SetControlWordMasked(uint16_t value, uint16_t mask) {
    uint16_t old = GetControlWord();
    SetControlWord(static_cast<uint16_t>((old & ~mask) | (value & mask)));
}

void SetDefaultControlWord() {
    uint16_t old = GetControlWord();
    SetControlWord(static_cast<uint16_t>((old & ~kDefaultClearBits) | kDefaultSetBits));
}

} // namespace System::Fpu
