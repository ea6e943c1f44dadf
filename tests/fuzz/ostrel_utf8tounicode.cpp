// Outside UTF-8 text converted to UTF-16, sized by the size query first.
#include "ostrel/core/log.h"
#include "ostrel/core/stringconversion.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Ostrel::EventLog::ThresholdScope quiet(7);
    const std::string text(reinterpret_cast<const char*>(data), size);
    const uint32_t needed = Ostrel::GetNeededWideCharBufferSize(text.c_str());
    std::vector<char16_t> out(needed);
    Ostrel::Utf8ToUnicode(text.c_str(), out.data(), needed);
    for (uint32_t room : {0u, 1u, 3u}) {
        std::vector<char16_t> small(room ? room : 1);
        Ostrel::Utf8ToUnicode(text.c_str(), small.data(), room);
    }
    char16_t* made = nullptr;
    if (Ostrel::Utf8ToUnicode(text.c_str(), &made))
        Ostrel::FreeConvertedString(made);
    std::vector<char16_t> exact(Ostrel::GetMultiByteToWideCharSize(1, text.c_str()) + 1);
    Ostrel::MultiByteToWideChar(Ostrel::kCodePageUtf8, text.c_str(), -1, exact.data(),
                                static_cast<int32_t>(exact.size()));
    return 0;
}
