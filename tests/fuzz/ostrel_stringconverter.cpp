// The converter of wire strings: the first byte picks a cut length and a room, the rest
// is the text (Latin-1 in, UTF-8 held, Latin-1 out).
#include "ostrel/core/log.h"
#include "ostrel/core/stringconverter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    Ostrel::EventLog::ThresholdScope quiet(7);
    const uint16_t pick = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    Ostrel::StringConverter converter(static_cast<int32_t>(pick % 8));
    converter.SetFromLatin1(text.c_str(), (pick & 1) != 0);
    std::vector<char> out(pick + 1);
    converter.ToLatin1(out.data(), pick, (pick & 2) != 0);
    converter.Cut(static_cast<uint16_t>(pick % 17));
    converter.ToLatin1(out.data(), pick, true);
    return 0;
}
