#pragma once
// In-place name buffers (thread and device names): no allocation, text cut
// to the buffer's size less the NUL.

#include <cstdint>

namespace Kestle {

template <uint32_t N>
class FixedStringN {
    static_assert(N >= 2, "a fixed string holds at least one character");

public:
    FixedStringN() = default;
    explicit FixedStringN(const char* source) { Assign(source); }

    // Copies at most N - 1 characters and a NUL; null or empty gives "".
    void Assign(const char* source) {
        uint32_t n = 0;
        if (source != nullptr)
            for (; n < N - 1 && source[n] != 0; ++n)
                m_text[n] = source[n];
        m_text[n] = 0;
    }

    const char* CStr() const { return m_text; }
    char* Data() { return m_text; }
    static constexpr uint32_t Capacity() { return N; }

private:
    char m_text[N] = {};
};

using FixedString64 = FixedStringN<64>;
using FixedString255 = FixedStringN<255>;

} // namespace Kestle
