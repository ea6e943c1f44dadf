#pragma once
// The byte-stream interface over write-buffer chains. Counts are 32-bit; each
// operation returns the number of bytes it handled. An operation a stream does not
// offer is a failed invariant check.

#include <cstdint>

#include "qv/common/assert.h"

namespace qv::common {

class IStream {
public:
    virtual ~IStream() = default;
    virtual uint32_t GetAvailable() const { return Unsupported(); }
    virtual uint32_t Read(void*, uint32_t) { return Unsupported(); }
    virtual uint32_t Skip(uint32_t) { return Unsupported(); }
    virtual uint32_t Peek(void*, uint32_t) const { return Unsupported(); }
    virtual uint32_t Write(const void*, uint32_t) { return Unsupported(); }
    virtual uint32_t WriteUninitialised(uint32_t) { return Unsupported(); }

private:
    static uint32_t Unsupported()
    {
        QV_ASSERT(!"stream operation not offered");
        return 0;
    }
};

} // namespace qv::common
