// libFuzzer entry for the player's formatter: format items built from the input,
// each with an argument of its conversion's type.
#include "vesk/fuzz/veskfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return VeskFuzzFormat(data, size); }
