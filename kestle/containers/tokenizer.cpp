#include "kestle/containers/tokenizer.h"

#include "kestle/memory/memalloc.h"
#include "kestle/text/textroutines.h"

#include <cstring>

namespace Kestle {

Tokenizer::Tokenizer(const char* text, const char* delimiters, Allocator* hint)
    : m_allocator(hint != nullptr ? hint : GetDefaultAllocator()), m_delimiters(m_allocator) {
    if (delimiters != nullptr)
        for (const char* d = delimiters; *d != 0; ++d)
            m_delimiters.PushBack(SharedString(*d));
    if (text == nullptr)
        text = "";
    const size_t bytes = std::strlen(text) + 1;
    m_text = static_cast<char*>(System::Memory::AllocateBlock(bytes, m_allocator));
    if (m_text != nullptr) {
        std::memcpy(m_text, text, bytes);
        m_position = m_text;
    }
}

Tokenizer::~Tokenizer() {
    m_delimiters.Clear();
    if (m_copy)
        System::Memory::FreeAndNull(m_text);
    m_delimiters.Destroy();
}

// Length of the delimiter that starts at p, or 0.
uint32_t Tokenizer::DelimiterAt(const char* p) {
    for (uint32_t i = 0; i < m_delimiters.Count(); ++i) {
        const SharedString& d = m_delimiters[i];
        if (d.Length() != 0 && StrCompareN(p, d.Characters(), d.Length()) == 0)
            return d.Length();
    }
    return 0;
}

char* Tokenizer::Next() {
    if (m_position == nullptr || *m_position == 0)
        return nullptr;
    char* start = m_position;
    char* p = start;
    uint32_t length = 0;
    while (*p != 0 && (length = DelimiterAt(p)) == 0)
        ++p;
    if (*p != 0) {
        *p = 0;
        p += length;
        for (;;) {
            if (m_skipBlanks)
                while (*p == ' ' || *p == '\t')
                    ++p;
            const uint32_t next = *p != 0 ? DelimiterAt(p) : 0;
            if (next == 0)
                break;
            p += next;
        }
    }
    m_position = p;
    return start;
}

char* Tokenizer::NextDelimited() { return m_delimiters.Count() == 0 ? nullptr : Next(); }

} // namespace Kestle
