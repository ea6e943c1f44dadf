#include "ostrel/core/stringconverter.h"

#include "ostrel/core/string.h"
#include "ostrel/core/stringconversion.h"

#include <cstring>

namespace Ostrel {

namespace {
constexpr int kBufferLine = 30;
}

StringConverter::StringConverter(int32_t characters) {
    if (characters > 0 && characters <= INT32_MAX / 3) {
        m_data = static_cast<char*>(String::AllocateBlock(static_cast<uint32_t>(3 * characters), 1, "StringConverter", kBufferLine));
        if (m_data) {
            m_capacity = 3 * characters;
            m_data[0] = '\0';
        }
    }
}

void StringConverter::Destroy() {
    String::FreeBlock(m_data);
    m_data = nullptr;
    m_capacity = 0;
}

void StringConverter::SetFromLatin1(const char* text, bool forceTerminator) {
    Destroy();
    const size_t length = text ? std::strlen(text) : 0;
    if (length > (INT32_MAX - 1) / 2)
        return;
    const auto capacity = static_cast<uint32_t>(2 * length + 1);
    m_data = static_cast<char*>(String::AllocateBlock(capacity, 1, "StringConverter", kBufferLine));
    if (m_data == nullptr)
        return;
    m_capacity = static_cast<int32_t>(capacity);
    Latin1ToUtf8(text, m_data, capacity);
    if (forceTerminator)
        m_data[capacity - 1] = '\0';
}

uint32_t StringConverter::ToLatin1(char* destination, uint16_t room, bool forceTerminator) const {
    if (destination == nullptr || room == 0)
        return 0;
    const uint32_t written = Utf8ToLatin1(m_data ? m_data : "", destination, room);
    if (forceTerminator)
        destination[room - 1] = '\0';
    return written;
}

uint16_t StringConverter::Cut(uint16_t length) {
    if (m_data != nullptr && length < m_capacity)
        m_data[length == 0 ? 0 : length - 1] = '\0';
    return length;
}

} // namespace Ostrel
