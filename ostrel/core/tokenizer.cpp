#include "ostrel/core/tokenizer.h"

#include "ostrel/core/log.h"
#include "ostrel/core/string.h"
#include "ostrel/core/stringstream.h"

#include <cstring>

namespace Ostrel {

namespace {
constexpr int kTokenLine = 90;
}

Tokenizer::Tokenizer(const char* text, const char* delimiters) { Tokenize(text, delimiters); }

Tokenizer::Tokenizer(const char* text, char delimiter) {
    const char delimiters[2] = {delimiter, '\0'};
    Tokenize(text, delimiters);
}

Tokenizer::~Tokenizer() {
    for (uint32_t i = 0; i < m_count; ++i)
        String::FreeBlock(m_tokens[i]);
}

void Tokenizer::Tokenize(const char* text, const char* delimiters) {
    if (text == nullptr)
        return;
    if (delimiters == nullptr)
        delimiters = "";
    const char* p = text;
    p += std::strspn(p, delimiters);
    while (*p != '\0' && m_count < kMaxTokens) {
        const size_t length = std::strcspn(p, delimiters);
        if (!AddToken(p, static_cast<uint32_t>(length)))
            break;
        p += length;
        p += std::strspn(p, delimiters);
    }
}

bool Tokenizer::AddToken(const char* text, uint32_t length) {
    if (m_count >= kMaxTokens)
        return false;
    auto* token = static_cast<char*>(String::AllocateBlock(length + 1, 1, "Tokenizer", kTokenLine));
    if (token == nullptr)
        return false;
    std::memcpy(token, text, length);
    token[length] = '\0';
    m_tokens[m_count++] = token;
    return true;
}

const char* Tokenizer::GetToken(uint32_t index) const { return index < m_count ? m_tokens[index] : nullptr; }

void Tokenizer::Trace(uint32_t flags) const {
    TraceLog* trace = TraceLog::GetInstance();
    if (!trace->HasAnyFlag(flags))
        return;
    StringStream count;
    count << "Nb-of-tokens=" << m_count;
    trace->Print("%s", count.CStr());
    for (uint32_t i = 0; i < m_count; ++i) {
        StringStream line;
        line << "Token[" << i << "]=" << m_tokens[i];
        trace->Print("%s", line.CStr());
    }
}

} // namespace Ostrel
