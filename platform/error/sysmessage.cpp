#include "platform/error/sysmessage.h"

#include <climits>
#include <cstring>

namespace Platform {

bool GetSystemMessage(uint32_t code, char* buffer, size_t size) {
    if (code > static_cast<uint32_t>(INT_MAX))
        return false;
    // glibc gives "Unknown error N" for numbers it does not know; its name table
    // tells the two apart.
    if (strerrorname_np(static_cast<int>(code)) == nullptr)
        return false;
    char scratch[256];
    const char* text = strerror_r(static_cast<int>(code), scratch, sizeof scratch);
    if (buffer != nullptr && size > 0) {
        std::strncpy(buffer, text, size - 1);
        buffer[size - 1] = '\0';
    }
    return true;
}

} // namespace Platform
