// libFuzzer entry for the loader's header probes and a whole load.
#include "vesk/fuzz/veskfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return VeskFuzzHeaderProbe(data, size); }
