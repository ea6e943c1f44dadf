#pragma once
// Splits a private copy of a text at one-character delimiters, in place.
// Runs of delimiters count as one, so empty tokens between them are not
// returned; a text that starts with a delimiter gives an empty first token.

#include "kestle/containers/stringarray.h"

namespace Kestle {

class Allocator;

class Tokenizer {
public:
    // Each character of delimiters is one delimiter. Null hint: the
    // framework's default allocator. A refused copy leaves no tokens.
    Tokenizer(const char* text, const char* delimiters, Allocator* hint = nullptr);
    ~Tokenizer();
    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;

    // The next token (valid until the tokenizer dies), or null at the end.
    char* Next();
    // The same, but null at once when there are no delimiters.
    char* NextDelimited();

    void SetSkipBlanks(bool skip) { m_skipBlanks = skip; }

private:
    uint32_t DelimiterAt(const char* p);

    Allocator* m_allocator;
    char* m_text = nullptr;
    StringArray m_delimiters;
    char* m_position = nullptr;
    bool m_copy = true;
    bool m_skipBlanks = false;
};

} // namespace Kestle
