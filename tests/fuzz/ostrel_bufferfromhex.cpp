// A Buffer built from hexadecimal text taken from outside, then copied out and printed back.
#include "ostrel/core/buffer.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Ostrel::Buffer buffer(text.c_str());
    Ostrel::String hex = buffer.ToHexText();
    uint8_t byte = 0;
    buffer.CopyOut(&byte, 1, buffer.GetContentSize() / 2);
    buffer.At(static_cast<uint32_t>(size));
    return hex.GetLength() > 0 ? 0 : 0;
}
