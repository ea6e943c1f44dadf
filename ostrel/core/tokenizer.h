#pragma once
// Splits a text into at most 32 tokens at any of a set of delimiter characters; tokens
// beyond the 32nd are dropped.

#include <cstdint>

namespace Ostrel {

class Tokenizer {
public:
    static constexpr uint32_t kMaxTokens = 32;

    Tokenizer(const char* text, const char* delimiters);
    Tokenizer(const char* text, char delimiter);
    ~Tokenizer();
    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;

    // False when the token array is full or memory runs out.
    bool AddToken(const char* text, uint32_t length);
    // None for an index beyond the count.
    const char* GetToken(uint32_t index) const;
    uint32_t GetCount() const { return m_count; }
    void Trace(uint32_t flags) const;

private:
    void Tokenize(const char* text, const char* delimiters);

    char* m_tokens[kMaxTokens] = {};
    uint32_t m_count = 0;
};

} // namespace Ostrel
