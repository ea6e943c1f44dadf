#include "ostrel/core/string.h"

#include "ostrel/core/log.h"
#include "ostrel/core/memorymanager.h"
#include "ostrel/core/stringconversion.h"
#include "ostrel/core/stringstream.h"

#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Ostrel {

namespace {

constexpr int kCopyLine = 47;
constexpr int kWideLine = 75;
constexpr int kReserveLine = 220;
constexpr uint32_t kPrefixSize = 4;

char* CopyText(const char* text, size_t length) {
    if (length + 1 > UINT32_MAX)
        return nullptr;
    auto* block = static_cast<char*>(String::AllocateBlock(static_cast<uint32_t>(length + 1), 1, "String", kCopyLine));
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, text, length);
    block[length] = '\0';
    return block;
}

} // namespace

void SetCharacterMode(uint32_t mode) { Detail::g_characterMode.store(mode, std::memory_order_relaxed); }
uint32_t String::GetCodePage() { return GetCharacterMode() ? kUtf8CodePage : kAnsiCodePage; }

void* String::AllocateBlock(uint32_t count, uint32_t width, const char* file, int line) {
    const size_t bytes = static_cast<size_t>(count) * width + kPrefixSize;
    auto* block = static_cast<char*>(
        MemoryManager::Allocate(MemoryManager::GetDefault(), bytes, file, line, MemoryManager::kString));
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, &count, kPrefixSize);
    return block + kPrefixSize;
}

void String::FreeBlock(void* text) {
    if (text == nullptr)
        return;
    MemoryManager::Free(MemoryManager::GetDefault(), static_cast<char*>(text) - kPrefixSize, MemoryManager::kString);
}

String::String() : m_text(CopyText("", 0)) {}
String::String(const char* text) : m_text(nullptr) { Assign(text); }
String::String(const String& other) : m_text(nullptr) { Assign(other.m_text); }
String::String(const char16_t* text) : m_text(nullptr) { *this = text; }
String::~String() { Release(); }

void String::Release() {
    FreeBlock(m_text);
    m_text = nullptr;
}

void String::Assign(const char* text) {
    if (text == m_text)
        return;
    char* copy = text ? CopyText(text, std::strlen(text)) : nullptr;
    Release();
    m_text = copy;
}

String& String::operator=(const char* text) {
    Assign(text);
    return *this;
}

String& String::operator=(const String& other) {
    Assign(other.m_text);
    return *this;
}

String& String::operator=(const char16_t* text) {
    if (text == nullptr) {
        Release();
        return *this;
    }
    const uint32_t codePage = GetCodePage();
    const int32_t needed = WideCharToMultiByte(codePage, text, -1, nullptr, 0);
    char* block = needed > 0 ? static_cast<char*>(AllocateBlock(static_cast<uint32_t>(needed), 1, "String", kCopyLine))
                             : nullptr;
    if (block != nullptr)
        WideCharToMultiByte(codePage, text, -1, block, needed);
    Release();
    m_text = block;
    return *this;
}

uint32_t String::GetLength() const { return m_text ? static_cast<uint32_t>(std::strlen(m_text)) : 0; }

String& String::Format(const char* format, ...) {
    char buffer[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    Assign(buffer);
    return *this;
}

int32_t String::Find(const char* pattern) const {
    if (m_text == nullptr || pattern == nullptr || m_text[0] == '\0' || pattern[0] == '\0')
        return -1;
    const char* hit = std::strstr(m_text, pattern);
    return hit ? static_cast<int32_t>(hit - m_text) : -1;
}

int32_t String::FindNoCase(const char* pattern) const {
    String text(*this);
    String upperPattern(pattern);
    text.ToUpper();
    upperPattern.ToUpper();
    return text.Find(upperPattern.CStr());
}

void String::ToUpper() {
    for (char* c = m_text; c && *c; ++c)
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
}

void String::ToLower() {
    for (char* c = m_text; c && *c; ++c)
        *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
}

String String::Left(uint32_t count) const {
    String result(static_cast<const char*>(nullptr));
    const uint32_t length = GetLength();
    result.m_text = CopyText(m_text ? m_text : "", count < length ? count : length);
    return result;
}

void String::Reserve(uint32_t count) {
    Release();
    auto* block = static_cast<char*>(AllocateBlock(count ? count : 1, 1, "String", kReserveLine));
    if (block)
        block[0] = '\0';
    m_text = block;
}

String& String::operator+=(const char* text) {
    String sum = *this + text;
    std::swap(m_text, sum.m_text);
    return *this;
}

String operator+(const String& a, const char* b) {
    if (b == nullptr || b[0] == '\0')
        return a;
    if (a.IsEmpty())
        return String(b);
    const size_t la = a.GetLength();
    const size_t lb = std::strlen(b);
    String result;
    result.Reserve(static_cast<uint32_t>(la + lb + 1));
    if (char* out = const_cast<char*>(result.CStr())) {
        std::memcpy(out, a.CStr(), la);
        std::memcpy(out + la, b, lb + 1);
    }
    return result;
}

String operator+(const String& a, const String& b) { return a + b.CStr(); }
String operator+(const char* a, const String& b) { return String(a) + b.CStr(); }

bool StringsEqual(const char* a, const char* b) {
    if (a == b)
        return true;
    return std::strcmp(a ? a : "", b ? b : "") == 0;
}

bool StringsLess(const char* a, const char* b) {
    if (a == b)
        return false;
    // strcmp compares as unsigned bytes.
    return std::strcmp(a ? a : "", b ? b : "") < 0;
}

char16_t* String::ToWide(char16_t** out) const {
    const char* text = m_text ? m_text : "";
    const uint32_t length = static_cast<uint32_t>(std::strlen(text));
    auto* block = static_cast<char16_t*>(AllocateBlock(length + 1, 2, "String", kWideLine));
    if (block != nullptr) {
        const int32_t written = MultiByteToWideChar(GetCodePage(), text, -1, block, static_cast<int32_t>(length + 1));
        if (written <= 0)
            block[0] = u'\0';
    }
    if (out)
        *out = block;
    return block;
}

void String::FreeWide(char16_t* buffer) { FreeBlock(buffer); }

void String::Trace(uint32_t flags) const {
    if (!TraceLog::GetInstance()->HasAnyFlag(flags))
        return;
    StringStream length;
    length << "String::Trace len=" << GetLength();
    TraceLog::GetInstance()->Print("%s", length.CStr());
    StringStream bytes;
    bytes << "String::Trace contents:";
    bytes.HexOn();
    for (const char* c = m_text; c && *c; ++c)
        bytes << static_cast<uint32_t>(static_cast<unsigned char>(*c)) << ",";
    TraceLog::GetInstance()->Print("%s", bytes.CStr());
}

} // namespace Ostrel
