// Hexadecimal text from outside: checked, decoded into rooms of every size, by count.
#include "ostrel/core/stringconversion.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Ostrel::IsHexText(text.data(), text.size(), true);
    std::vector<uint8_t> bytes(text.size() / 2 + 1);
    for (uint32_t room : {0u, 1u, static_cast<uint32_t>(text.size() / 2)})
        Ostrel::HexToBytes(text.c_str(), bytes.data(), room);
    Ostrel::HexToBytesCount(text.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()));
    std::u16string wide(text.begin(), text.end());
    Ostrel::HexToBytesCount(wide.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()));
    return 0;
}
