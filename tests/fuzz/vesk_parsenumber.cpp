// libFuzzer entry for the player's number parsing: decimal, every integer radix, a
// string value's number conversion and the byte string's decimal.
#include "vesk/fuzz/veskfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return VeskFuzzParseNumber(data, size); }
