// Text split at delimiters: the first byte names the delimiter set's length.
#include "ostrel/core/tokenizer.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const size_t count = data[0] % 4;
    if (size < 1 + count)
        return 0;
    const std::string delimiters(reinterpret_cast<const char*>(data + 1), count);
    const std::string text(reinterpret_cast<const char*>(data + 1 + count), size - 1 - count);
    Ostrel::Tokenizer tokens(text.c_str(), delimiters.c_str());
    if (tokens.GetCount() > Ostrel::Tokenizer::kMaxTokens)
        __builtin_trap();
    for (uint32_t i = 0; i < tokens.GetCount(); ++i)
        if (tokens.GetToken(i) == nullptr || tokens.GetToken(i)[0] == '\0')
            __builtin_trap();
    Ostrel::Tokenizer single(text.c_str(), ',');
    return 0;
}
