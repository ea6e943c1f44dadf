// Outside UTF-8 text (wire strings) converted to Latin-1 into rooms of every size.
#include "ostrel/core/log.h"
#include "ostrel/core/stringconversion.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Ostrel::EventLog::ThresholdScope quiet(7);
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (uint32_t room : {0u, 1u, 2u, 7u, static_cast<uint32_t>(size + 1)}) {
        std::vector<char> out(room ? room : 1);
        const uint32_t written = Ostrel::Utf8ToLatin1(text.c_str(), out.data(), room);
        if (room > 0 && (written >= room || out[written] != '\0'))
            __builtin_trap();
    }
    return 0;
}
