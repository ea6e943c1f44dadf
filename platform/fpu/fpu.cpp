#include "platform/fpu/fpu.h"

namespace Platform {

uint16_t GetX87ControlWord() {
    uint16_t word = 0;
#if defined(__x86_64__) || defined(__i386__)
    __asm__ __volatile__("fnstcw %0" : "=m"(word));
#endif
    return word;
}

void SetX87ControlWord(uint16_t word) {
#if defined(__x86_64__) || defined(__i386__)
    __asm__ __volatile__("fldcw %0" : : "m"(word));
#else
    (void)word;
#endif
}

} // namespace Platform
