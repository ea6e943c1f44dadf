// libFuzzer entry for the movie reader (tagheader).
#include "vesk/fuzz/veskfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return VeskFuzzTagHeader(data, size); }
