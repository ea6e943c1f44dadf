#pragma once
// Key material: a reference-counted byte string, wiped whenever its bytes are dropped.

#include "ostrel/core/refcountedobject.h"

#include <cstddef>
#include <cstdint>

namespace Ostrel {

class Key : public RefCountedObject {
public:
    Key() = default;
    Key(const uint8_t* bytes, size_t length);
    Key(const Key& other);
    // Two hexadecimal digits per byte (either case), high digit first; an odd last digit
    // is ignored, and any other character gives an empty key.
    explicit Key(const char* hexText);
    ~Key() override;

    Key& operator=(const Key& other);
    // For filling in place; none for a length of 0 or when memory runs out (the key is
    // then empty).
    uint8_t* Resize(size_t length);
    size_t GetLength() const { return m_length; }
    const uint8_t* GetBytes() const { return m_bytes; }

    bool operator==(const Key& other) const;
    bool operator!=(const Key& other) const { return !(*this == other); }

    // From the system's cryptographic generator; an empty key and 0xE0000002 as the
    // thread's last error when it cannot deliver.
    static Key CreateRandom(size_t length);

    // "Empty key", or the key's length; the bytes themselves (lower-case hexadecimal) only
    // in builds made with OSTREL_TRACE_KEY_BYTES, so no release log holds key material.
    void Trace(uint32_t flags) const;

private:
    void Clear();

    uint8_t* m_bytes = nullptr;
    size_t m_length = 0;
};

} // namespace Ostrel
