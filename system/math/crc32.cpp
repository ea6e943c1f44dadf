#include "system/math/crc32.h"

#include "kestle/containers/string.h"

#include <zlib.h>

namespace Crc32 {

void BuildTables() { get_crc_table(); }

void ReleaseTables() {}

uint32_t Update(uint32_t crc, const void* data, size_t length) {
    if (data == nullptr)
        return 0;
    return static_cast<uint32_t>(crc32_z(crc, static_cast<const Bytef*>(data), length));
}

uint32_t HashBuffer(const void* data, size_t length) { return Update(0, data, length); }

uint32_t HashString(const char* text) {
    if (text == nullptr)
        return 0;
    return Update(0, text, std::strlen(text));
}

uint32_t HashStringObject(const String& string) { return HashString(string.CStr()); }

} // namespace Crc32
