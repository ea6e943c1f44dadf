#include "kestle/containers/sharedstring.h"

#include "kestle/memory/memalloc.h"

#include <cstring>
#include <new>

namespace Kestle {

SharedString::SharedString() : m_allocator(GetDefaultAllocator()) {}

SharedString::SharedString(const char* text) : m_allocator(GetDefaultAllocator()) {
    if (text != nullptr && *text != 0)
        Append(text, static_cast<uint32_t>(std::strlen(text)));
}

SharedString::SharedString(char c) : m_allocator(GetDefaultAllocator()) { m_rep = Create(1, 0, c); }

SharedString::SharedString(const SharedString& other) : m_allocator(other.m_allocator), m_rep(other.m_rep) {
    if (m_rep != nullptr)
        m_rep->count.fetch_add(1, std::memory_order_relaxed);
}

// A representation for length characters of fill and room for extra more;
// null for an empty request or a refused block.
SharedString::Rep* SharedString::Create(uint32_t length, uint32_t extra, char fill) const {
    const uint64_t characters = uint64_t{length} + extra;
    if (characters == 0 || characters >= 0xFFFFFFFFu)
        return nullptr;
    void* block = System::Memory::AllocateBlockAligned(sizeof(Rep) + characters + 1, alignof(Rep), m_allocator);
    if (block == nullptr)
        return nullptr;
    Rep* rep = new (block) Rep;
    rep->count.store(1, std::memory_order_relaxed);
    rep->length = length;
    rep->capacity = static_cast<uint32_t>(characters + 1);
    rep->chars = reinterpret_cast<char*>(rep + 1);
    std::memset(rep->chars, fill, length);
    rep->chars[length] = 0;
    return rep;
}

void SharedString::Drop(Rep* rep) {
    if (rep != nullptr && rep->count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        rep->~Rep();
        System::Memory::FreeBlock(rep);
    }
}

void SharedString::Release() {
    Drop(m_rep);
    m_rep = nullptr;
}

bool SharedString::MakeUnique(uint32_t extra) {
    if (m_rep->count.load(std::memory_order_acquire) <= 1 && extra == 0)
        return true;
    Rep* fresh = Create(m_rep->length, extra, 0);
    if (fresh == nullptr)
        return false;
    std::memcpy(fresh->chars, m_rep->chars, m_rep->length);
    Drop(m_rep);
    m_rep = fresh;
    return true;
}

void SharedString::Assign(const SharedString& other) {
    if (&other == this || other.m_rep == m_rep)
        return;
    if (other.m_rep != nullptr)
        other.m_rep->count.fetch_add(1, std::memory_order_relaxed);
    Drop(m_rep);
    m_rep = other.m_rep;
}

bool SharedString::AssignText(const char* text) {
    const uint32_t n = text != nullptr ? static_cast<uint32_t>(std::strlen(text)) : 0;
    if (m_rep == nullptr) {
        m_rep = Create(n, 0, 0);
        if (m_rep == nullptr)
            return n == 0;
    } else {
        // Text inside the old characters moves with them.
        const bool inside = text >= m_rep->chars && text <= m_rep->chars + m_rep->length;
        const size_t offset = inside ? static_cast<size_t>(text - m_rep->chars) : 0;
        const uint32_t extra = m_rep->capacity < n + 1 ? n - m_rep->length : m_rep->capacity - m_rep->length - 1;
        if (!MakeUnique(extra))
            return false;
        if (inside)
            text = m_rep->chars + offset;
    }
    std::memmove(m_rep->chars, text, n);
    m_rep->length = n;
    m_rep->chars[n] = 0;
    return true;
}

bool SharedString::Reserve(uint32_t count) {
    if (m_rep == nullptr) {
        m_rep = Create(0, count, 0);
        return m_rep != nullptr || count == 0;
    }
    if (m_rep->capacity < count + 1)
        return MakeUnique(count - m_rep->length);
    return true;
}

bool SharedString::Append(const char* characters, uint32_t count) {
    if (count == 0)
        return true;
    if (m_rep != nullptr) {
        const bool inside = characters >= m_rep->chars && characters < m_rep->chars + m_rep->length;
        const size_t offset = inside ? static_cast<size_t>(characters - m_rep->chars) : 0;
        if (!MakeUnique(count))
            return false;
        if (inside)
            characters = m_rep->chars + offset;
    } else if (!Reserve(count)) {
        return false;
    }
    std::memcpy(m_rep->chars + m_rep->length, characters, count);
    m_rep->length += count;
    m_rep->chars[m_rep->length] = 0;
    return true;
}

bool SharedString::Append(const char* text) {
    return text == nullptr || Append(text, static_cast<uint32_t>(std::strlen(text)));
}

bool SharedString::Append(const SharedString& other) {
    // Appending a string to itself (or to a sharer) reads from inside this
    // string, which Append(characters, count) allows.
    return other.m_rep == nullptr || Append(other.m_rep->chars, other.m_rep->length);
}

bool SharedString::Resize(uint32_t count, char fill) {
    if (m_rep == nullptr) {
        m_rep = Create(count, 0, fill);
        return m_rep != nullptr || count == 0;
    }
    if (count == 0) {
        Release();
        return true;
    }
    if (count == m_rep->length && count == m_rep->capacity)
        return true;
    Rep* fresh = Create(count, 0, fill);
    if (fresh == nullptr)
        return false;
    std::memcpy(fresh->chars, m_rep->chars, count < m_rep->length ? count : m_rep->length);
    Drop(m_rep);
    m_rep = fresh;
    return true;
}

const char* SharedString::CStr() {
    if (m_rep == nullptr) {
        m_rep = Create(0, 1, 0);
        if (m_rep == nullptr)
            return "";
    } else if (m_rep->capacity == m_rep->length && !MakeUnique(1)) {
        return "";
    }
    return m_rep->chars;
}

SharedString SharedString::Substring(uint32_t position, uint32_t count) const {
    SharedString result;
    const uint32_t length = Length();
    if (position > length)
        position = length;
    if (count > length - position)
        count = length - position;
    if (count != 0)
        result.Append(m_rep->chars + position, count);
    return result;
}

int32_t SharedString::Find(char c, uint32_t start) const {
    for (uint32_t i = start; i < Length(); ++i)
        if (m_rep->chars[i] == c)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t SharedString::FindLast(char c, uint32_t lowest) const {
    for (uint32_t i = Length(); i > lowest; --i)
        if (m_rep->chars[i - 1] == c)
            return static_cast<int32_t>(i - 1);
    return -1;
}

int32_t SharedString::FindLastText(const char* text, uint32_t start) const {
    const uint32_t n = text != nullptr ? static_cast<uint32_t>(std::strlen(text)) : 0;
    if (n == 0)
        return static_cast<int32_t>(start);
    const uint32_t length = Length();
    if (start >= length || n > length - start)
        return -1;
    const char* chars = m_rep->chars;
    for (uint32_t end = length; end >= start + n; --end) {
        if (chars[end - 1] != text[n - 1])
            continue;
        uint32_t k = 1;
        while (k < n && chars[end - 1 - k] == text[n - 1 - k])
            ++k;
        if (k == n)
            return static_cast<int32_t>(end - n);
    }
    return -1;
}

int32_t SharedString::Compare(const char* a, uint32_t lengthA, const char* b, uint32_t lengthB) {
    if (lengthA == 0)
        return lengthB == 0 ? 0 : -1;
    for (uint32_t i = 0;; ++i) {
        const bool endA = i == lengthA, endB = i == lengthB;
        if (endA && endB)
            return 0;
        if (endB)
            return 1;
        if (endA)
            return -1;
        const int d = static_cast<signed char>(a[i]) - static_cast<signed char>(b[i]);
        if (d != 0)
            return d;
    }
}

bool SharedString::Equals(const SharedString& other) const {
    if (m_rep == nullptr || other.m_rep == nullptr)
        return m_rep == other.m_rep;
    return Compare(m_rep->chars, m_rep->length, other.m_rep->chars, other.m_rep->length) == 0;
}

SharedString operator+(const SharedString& left, const char* right) {
    SharedString result(left);
    result.Append(right);
    return result;
}

SharedString operator+(const SharedString& left, const SharedString& right) {
    SharedString result(left);
    result.Append(right);
    return result;
}

SharedString operator+(const char* left, const SharedString& right) {
    SharedString result(left);
    result.Append(right);
    return result;
}

} // namespace Kestle
