// Key material from hexadecimal text.
#include "ostrel/core/key.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Ostrel::Key key(text.c_str());
    if (key.GetLength() > text.size() / 2)
        __builtin_trap();
    const Ostrel::Key copy(key);
    if (!(copy == key))
        __builtin_trap();
    return 0;
}
