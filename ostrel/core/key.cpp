#include "ostrel/core/key.h"

#include "ostrel/core/log.h"
#include "ostrel/core/memorymanager.h"
#include "ostrel/core/string.h"
#include "ostrel/core/systemerror.h"

#include "platform/crypto/securebytes.h"

#include <cstring>

namespace Ostrel {

namespace {

constexpr int kBytesLine = 40;

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

Key::Key(const uint8_t* bytes, size_t length) {
    if (uint8_t* out = Resize(length))
        std::memcpy(out, bytes, length);
}

Key::Key(const Key& other) : RefCountedObject(other) {
    if (uint8_t* out = Resize(other.m_length))
        std::memcpy(out, other.m_bytes, other.m_length);
}

Key::Key(const char* hexText) {
    if (hexText == nullptr)
        return;
    const size_t digits = std::strlen(hexText);
    for (size_t i = 0; i < digits; ++i)
        if (HexValue(hexText[i]) < 0)
            return;
    const size_t length = digits / 2;
    uint8_t* out = Resize(length);
    for (size_t i = 0; out != nullptr && i < length; ++i)
        out[i] = static_cast<uint8_t>((HexValue(hexText[2 * i]) << 4) | HexValue(hexText[2 * i + 1]));
}

Key::~Key() { Clear(); }

void Key::Clear() {
    if (m_bytes != nullptr) {
        ::Platform::Crypto::Wipe(m_bytes, m_length);
        MemoryManager::FreeArray(m_bytes);
    }
    m_bytes = nullptr;
    m_length = 0;
}

Key& Key::operator=(const Key& other) {
    if (this == &other)
        return *this;
    if (uint8_t* out = Resize(other.m_length))
        std::memcpy(out, other.m_bytes, other.m_length);
    return *this;
}

uint8_t* Key::Resize(size_t length) {
    if (length == 0) {
        Clear();
        return nullptr;
    }
    auto* grown = static_cast<uint8_t*>(MemoryManager::AllocateArrayTagged(length, "Key", kBytesLine));
    if (grown == nullptr) {
        Clear();
        return nullptr;
    }
    std::memset(grown, 0, length);
    if (m_bytes != nullptr)
        std::memcpy(grown, m_bytes, length < m_length ? length : m_length);
    Clear();
    m_bytes = grown;
    m_length = length;
    return m_bytes;
}

bool Key::operator==(const Key& other) const {
    return m_length == other.m_length && (m_length == 0 || std::memcmp(m_bytes, other.m_bytes, m_length) == 0);
}

Key Key::CreateRandom(size_t length) {
    Key key;
    uint8_t* out = key.Resize(length);
    if (out == nullptr)
        return key;
    if (!::Platform::Crypto::RandomBytes(out, length)) {
        key.Resize(0);
        SystemError::SignalError(nullptr, 0, SystemError::kSystemCallFailed, 0);
    }
    return key;
}

void Key::Trace(uint32_t flags) const {
    TraceLog* log = TraceLog::GetInstance();
    if (!log->HasAnyFlag(flags))
        return;
    if (m_length == 0) {
        log->Print("Empty key");
        return;
    }
#ifdef OSTREL_TRACE_KEY_BYTES
    static const char kDigits[] = "0123456789abcdef";
    String text;
    text.Reserve(static_cast<uint32_t>(m_length * 2 + 1));
    char* out = const_cast<char*>(text.CStr());
    if (out == nullptr)
        return;
    for (size_t i = 0; i < m_length; ++i) {
        out[2 * i] = kDigits[m_bytes[i] >> 4];
        out[2 * i + 1] = kDigits[m_bytes[i] & 0xF];
    }
    out[2 * m_length] = '\0';
    log->Print("%s", out);
    ::Platform::Crypto::Wipe(out, m_length * 2);
#else
    log->Print("Key of %zu bytes", m_length);
#endif
}

} // namespace Ostrel
