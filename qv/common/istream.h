#pragma once
// The byte-stream interface over write-buffer chains. Counts are 32-bit; each
// operation returns the number of bytes it handled.

#include <cstdint>

namespace qv::common {

class IStream {
public:
    virtual ~IStream() = default;
    virtual uint32_t GetAvailable() const = 0;
    virtual uint32_t Read(void* destination, uint32_t count) = 0;
    virtual uint32_t Skip(uint32_t count) = 0;
    virtual uint32_t Peek(void* destination, uint32_t count) const = 0;
    virtual uint32_t Write(const void* source, uint32_t count) = 0;
    virtual uint32_t WriteUninitialised(uint32_t count) = 0;
};

} // namespace qv::common
