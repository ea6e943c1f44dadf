#pragma once
// Check values longer than the packet byte: a plug-in algorithm appends or verifies its
// value, folded to a truncated length, and derives keys by hashing a secret repeatedly.

#include "ostrel/core/buffer.h"
#include "ostrel/core/key.h"
#include "ostrel/core/pluginobject.h"

#include <cstdint>

namespace Ostrel {

class CallContext;
class DerivedKeyCache;

class ChecksumAlgorithm : public PluginObject {
public:
    ~ChecksumAlgorithm() override = default;

    // Appends the full check value of the input's content to the output.
    virtual bool Compute(Buffer& input, Buffer& output) = 0;
    virtual bool IsEnabled() const { return true; }
    virtual uint8_t GetFullLength() const = 0;

    // 0 means the full length; a longer value is lowered to it.
    uint8_t SetTruncatedLength(uint8_t length);
    uint8_t GetTruncatedLength();
    bool AppendChecksum(Buffer& buffer);
    // The check bytes are taken off also when they do not match; the caller drops the data.
    bool VerifyAndStrip(Buffer& buffer);
    // count rounds of the full check value over the input; the input itself for 0.
    Key& ComputeKey(Key& key, const Buffer& input, uint32_t count);

    // Starts the call and queues a derivation job of iterations rounds of checksum over
    // the password on the current core's scheduler; outKey is filled and the call succeeds
    // when it is done. The checksum is taken over in every case (the job deletes it).
    // False when there is no scheduler or the call cannot begin; nothing is queued then.
    static bool DeriveKey(CallContext* context, ChecksumAlgorithm* checksum, const Buffer& password,
                          uint32_t iterations, Key* outKey, DerivedKeyCache* cache);
    // The text's bytes without the terminator.
    static bool DeriveKey(CallContext* context, ChecksumAlgorithm* checksum, const char* password,
                          uint32_t iterations, Key* outKey, DerivedKeyCache* cache);

protected:
    uint8_t m_truncatedLength = 0;

private:
    bool Folded(Buffer& input, Buffer& out);
};

class MD5Checksum : public ChecksumAlgorithm {
public:
    bool Compute(Buffer& input, Buffer& output) override;
    uint8_t GetFullLength() const override { return 16; }
    using ChecksumAlgorithm::ComputeKey;
    // The text's bytes without the terminator.
    Key& ComputeKey(Key& key, const char* text, uint32_t count);
};

// Zeroes a buffer's whole allocation (it may have held a secret).
void WipeBuffer(Buffer& buffer);

} // namespace Ostrel
