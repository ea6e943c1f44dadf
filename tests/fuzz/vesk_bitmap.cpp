// libFuzzer entry for bitmap decoding (bitmap).
#include "vesk/fuzz/veskfuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    VeskTest::StartFuzzLibrary();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return VeskFuzzBitmap(data, size); }
