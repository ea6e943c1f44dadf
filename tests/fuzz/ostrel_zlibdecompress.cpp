// A compressed payload from outside (ratio byte, then a zlib stream or stored bytes),
// inflated in place by the capped engine.
#include "ostrel/core/buffer.h"
#include "ostrel/transport/zlibcompression.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Ostrel::ZLibCompression* zlib = new Ostrel::ZLibCompression();
    Ostrel::Buffer buffer(static_cast<uint32_t>(size + 1));
    buffer.Write(data, static_cast<uint32_t>(size));
    const std::vector<uint8_t> before(data, data + size);
    if (zlib->Decompress(buffer) == 0) {
        if (size > 0 && data[0] != 0 && buffer.GetContentSize() > Ostrel::ZLibCompression::kMaxDecompressedSize)
            __builtin_trap();
        // What came out compresses and inflates back to itself.
        Ostrel::Buffer again(buffer.GetContentSize() + 64);
        zlib->Compress(buffer, again);
        Ostrel::Buffer copy(buffer);
        if (zlib->Decompress(again) != 0 || !(again == copy))
            __builtin_trap();
    } else if (buffer.GetContentSize() != size ||
               (size != 0 && std::memcmp(buffer.GetData(), before.data(), size) != 0)) {
        __builtin_trap();  // a failure leaves the payload as it came
    }
    return 0;
}
