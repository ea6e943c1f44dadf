#include "kestle/text/hexdump.h"

#include "kestle/text/casemap.h"
#include "kestle/text/format.h"
#include "kestle/thread/debugoutput.h"

#include <cstring>

namespace Kestle {

namespace {

constexpr uint32_t kLineWidth = 80;
constexpr uint32_t kBytesColumn = 10;
constexpr uint32_t kTextColumn = 60;
constexpr uint32_t kNewlineColumn = 76;

} // namespace

void HexDump(const OutputEntry* channel, const void* start, size_t length) {
    if (!start || length == 0)
        return;
    const uintptr_t address = reinterpret_cast<uintptr_t>(start);
    const uintptr_t rowBase = address & ~uintptr_t(15);
    const size_t first = address - rowBase;
    const size_t end = first + length;
    const size_t rows = (end + 15) / 16;
    const auto* bytes = reinterpret_cast<const uint8_t*>(rowBase);
    char line[kLineWidth];
    for (size_t row = 0; row < rows; ++row) {
        std::memset(line, ' ', sizeof line);
        const size_t rowOffset = row * 16;
        char text[12];
        Format(text, sizeof text, "%08X", static_cast<uint32_t>(rowBase + rowOffset));
        std::memcpy(line, text, 8);
        line[8] = ':';
        for (uint32_t j = 0; j < 16; ++j) {
            const size_t offset = rowOffset + j;
            if (offset < first || offset >= end)
                continue;
            const uint8_t b = bytes[offset];
            Format(text, sizeof text, "%02X", b);
            const uint32_t column = kBytesColumn + 3 * j + (j >= 8 ? 1 : 0);
            line[column] = text[0];
            line[column + 1] = text[1];
            line[kTextColumn + j] = (CharClassTable[b] & CharClassPrintable) ? static_cast<char>(b) : '.';
        }
        line[kNewlineColumn] = '\n';
        line[kNewlineColumn + 1] = 0;
        if (channel) {
            if (channel->dispatcher)
                channel->dispatcher(channel, kLevelInfo, line);
        } else {
            SendToOutputs(kLevelInfo, line);
        }
    }
}

char* FormatByteSize(char* destination, uint32_t capacity, uint64_t count, const char* suffix, uint32_t width) {
    static constexpr uint64_t kDivisors[] = {1, 1024, 1048576, uint64_t(1) << 30, uint64_t(1) << 40,
                                             uint64_t(1) << 50};
    static constexpr const char* kUnits[] = {"", "K", "M", "G", "T", "P"};
    if (!destination || capacity == 0)
        return destination;
    uint32_t unit = 0;
    for (uint32_t i = 5; i > 0; --i) {
        if (kDivisors[i] <= count) {
            unit = i;
            break;
        }
    }
    if (!suffix)
        suffix = "";
    const char* separator = "";
    if (suffix[0] == ' ') {
        ++suffix;
        separator = " ";
    }
    const uint64_t divisor = kDivisors[unit];
    const auto whole = static_cast<uint32_t>(count / divisor);
    const auto tenth = static_cast<uint32_t>((count % divisor) * 10 / divisor);
    char number[32];
    if (tenth != 0)
        Format(number, sizeof number, "%u.%u", whole, tenth);
    else
        Format(number, sizeof number, "%u", whole);
    const uint32_t numberLength = static_cast<uint32_t>(std::strlen(number));
    char* out = destination;
    uint32_t left = capacity;
    for (uint32_t i = numberLength; i < width && left > 1; ++i) {
        *out++ = ' ';
        --left;
    }
    Format(out, left, "%s%s%s%s", number, separator, kUnits[unit], suffix);
    return destination;
}

} // namespace Kestle
