#pragma once
// The player's reference-counted, copy-on-write strings: WideString (UTF-16 code
// units) and SharedByteString (8-bit units). Storage comes from the host through
// VeskSystem::HostAlloc with the string's owner as context. A failed allocation
// leaves the string as it was.

#include "vesk/system/vesksystem.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Vesk {

template <typename Unit>
struct StringBuffer {
    int32_t refCount;
    uint32_t length;   // units in use, without a terminator
    uint32_t capacity; // units the storage holds, one terminator slot included
    Unit* data;        // the storage right behind this header
};

template <typename Unit>
class BasicSharedString {
public:
    using Buffer = StringBuffer<Unit>;

    BasicSharedString() = default;
    explicit BasicSharedString(void* owner) : m_owner(owner) {}
    // From zero-terminated text: null gives no buffer, "" a buffer of length 0.
    explicit BasicSharedString(const Unit* text, void* owner = nullptr) : m_owner(owner) {
        if (text == nullptr)
            return;
        const size_t n = Length(text);
        if (Allocate(n, 1, 0))
            std::memcpy(m_buffer->data, text, n * sizeof(Unit));
    }
    BasicSharedString(const BasicSharedString& other) : m_owner(other.m_owner) { Copy(other); }
    BasicSharedString& operator=(const BasicSharedString& other) {
        Copy(other);
        return *this;
    }
    ~BasicSharedString() { Release(); }

    // A new buffer of n units set to fill, with room for extra more; false when the
    // sizes overflow or the host has no memory (nothing changed then).
    bool Allocate(size_t n, size_t extra, Unit fill) {
        if (n == 0 && extra == 0)
            return true;
        Buffer* b = NewBuffer(n, extra);
        if (b == nullptr)
            return false;
        for (size_t i = 0; i < n; ++i)
            b->data[i] = fill;
        Release();
        m_buffer = b;
        return true;
    }

    // Shares the other string's buffer.
    void Copy(const BasicSharedString& other) {
        if (other.m_buffer == m_buffer)
            return;
        if (other.m_buffer)
            __atomic_add_fetch(&other.m_buffer->refCount, 1, __ATOMIC_SEQ_CST);
        Release();
        m_buffer = other.m_buffer;
    }

    // A private buffer with room for extra more units.
    bool DetachAndGrow(size_t extra) {
        if (m_buffer == nullptr)
            return extra == 0 || Reserve(extra);
        if (RefCount() <= 1 && extra == 0)
            return true;
        return MoveTo(m_buffer->length, extra);
    }

    bool MakeUnique() {
        if (m_buffer == nullptr || RefCount() < 2)
            return true;
        return MoveTo(m_buffer->length, 0);
    }

    bool Reserve(size_t n) {
        if (m_buffer) {
            if (m_buffer->capacity < n)
                return DetachAndGrow(n - m_buffer->length);
            return true;
        }
        if (n == 0)
            return true;
        if (!Allocate(n, 0, 0))
            return false;
        m_buffer->length = 0;
        return true;
    }

    // New units behind the old length are the caller's to write.
    bool Resize(size_t n) {
        if (m_buffer) {
            const bool ok = m_buffer->length < n ? DetachAndGrow(n - m_buffer->length) : MakeUnique();
            if (!ok)
                return false;
        } else if (n == 0) {
            return true;
        } else if (!Allocate(n, 0, 0)) {
            return false;
        }
        m_buffer->length = static_cast<uint32_t>(n);
        return true;
    }

    bool Assign(const Unit* text) {
        const size_t n = text ? Length(text) : 0;
        if (!Resize(n))
            return false;
        if (n)
            std::memcpy(m_buffer->data, text, n * sizeof(Unit));
        return true;
    }

    // Zero-terminated units; null only when the host has no memory.
    const Unit* CString() {
        if (m_buffer == nullptr) {
            Buffer* b = NewBuffer(0, 1);
            if (b == nullptr)
                return nullptr;
            m_buffer = b;
        } else if (m_buffer->capacity <= m_buffer->length) {
            if (!MoveTo(m_buffer->length, 1))
                return nullptr;
        }
        m_buffer->data[m_buffer->length] = 0;
        return m_buffer->data;
    }

    void Release() {
        if (m_buffer == nullptr)
            return;
        if (__atomic_sub_fetch(&m_buffer->refCount, 1, __ATOMIC_SEQ_CST) == 0)
            VeskSystem::HostFree(m_buffer);
        m_buffer = nullptr;
    }

    // Units for writing; the caller has made the buffer unique.
    Unit* Data() { return m_buffer ? m_buffer->data : nullptr; }
    const Unit* Data() const { return m_buffer ? m_buffer->data : nullptr; }
    size_t Length() const { return m_buffer ? m_buffer->length : 0; }
    size_t Capacity() const { return m_buffer ? m_buffer->capacity : 0; }
    bool IsEmpty() const { return Length() == 0; }
    int32_t RefCount() const { return m_buffer ? __atomic_load_n(&m_buffer->refCount, __ATOMIC_SEQ_CST) : 0; }
    const Buffer* GetBuffer() const { return m_buffer; }
    void* Owner() const { return m_owner; }

    static size_t Length(const Unit* text) {
        size_t n = 0;
        while (text[n] != 0)
            ++n;
        return n;
    }

private:
    // Capacity n + extra + 1 units; null when it overflows 32 bits or memory runs out.
    Buffer* NewBuffer(size_t n, size_t extra) {
        size_t capacity = 0;
        if (__builtin_add_overflow(n, extra, &capacity) || __builtin_add_overflow(capacity, 1, &capacity) ||
            capacity > UINT32_MAX)
            return nullptr;
        size_t bytes = 0;
        if (__builtin_mul_overflow(capacity, sizeof(Unit), &bytes) ||
            __builtin_add_overflow(bytes, sizeof(Buffer), &bytes))
            return nullptr;
        auto* b = static_cast<Buffer*>(VeskSystem::HostAlloc(bytes, 8, m_owner));
        if (b == nullptr)
            return nullptr;
        b->refCount = 1;
        b->length = static_cast<uint32_t>(n);
        b->capacity = static_cast<uint32_t>(capacity);
        b->data = reinterpret_cast<Unit*>(b + 1);
        return b;
    }

    bool MoveTo(size_t length, size_t extra) {
        Buffer* b = NewBuffer(length, extra);
        if (b == nullptr)
            return false;
        if (length)
            std::memcpy(b->data, m_buffer->data, length * sizeof(Unit));
        Release();
        m_buffer = b;
        return true;
    }

    void* m_owner = nullptr;
    Buffer* m_buffer = nullptr;
};

using WideString = BasicSharedString<char16_t>;
// 8-bit counterpart of WideString (URLs, resource keys).
using SharedByteString = BasicSharedString<char>;

// -1, 0 or +1, comparing units as unsigned 16-bit values.
int CompareWide(const char16_t* a, const char16_t* b);
inline bool WideLess(const char16_t* a, const char16_t* b) { return CompareWide(a, b) < 0; }
// Orders WideStrings by CompareWide (an empty string sorts first).
struct WideStringLess {
    bool operator()(const WideString& a, const WideString& b) const;
};
// True when the first count units equal the text and the text ends there; a null
// counted string equals only the empty text.
bool EqualsCounted(const char16_t* units, size_t count, const char16_t* text);
// Low byte of each unit up to limit units or the first unit whose low byte is 0;
// always terminates; returns the units copied. limit ~0 means no limit.
size_t BytesFromWide(char* destination, const char16_t* source, size_t limit);

} // namespace Vesk
