#pragma once
// The connection system's 64-bit message digest over a keyed UMAC context. Begin takes
// the digest's lock and resets the hash; End produces the tag and releases the lock,
// so one digest at a time is formed from any number of threads. The tool link creates
// the context at start-up and installs the digest; the quantised math digests use it.

#include "kestle/thread/criticalsection.h"

#include <cstdint>

namespace Kestle {
class UMacHash;
}

class UMacDigest {
public:
    // The context stays the caller's.
    explicit UMacDigest(Kestle::UMacHash* context) : m_context(context) {}
    UMacDigest(const UMacDigest&) = delete;
    UMacDigest& operator=(const UMacDigest&) = delete;

    void Begin();
    // Whole 32-byte blocks are hashed as they are; a trailing partial block is hashed
    // zero-padded to 32 bytes when pad is set, else with its own length. Returns the
    // bytes hashed: 0 for null data or zero length.
    uint32_t Feed(const void* data, uint32_t length, bool pad);
    // The tag: the hash's 8 bytes read as a little-endian 64-bit value.
    uint64_t End();

private:
    static constexpr uint32_t kBlockBytes = 32;

    Kestle::CriticalSection m_lock;
    Kestle::UMacHash* m_context;
};

// The installed digest; null until the tool link installs one.
void SetMessageDigest(UMacDigest* digest);
UMacDigest* GetMessageDigest();
