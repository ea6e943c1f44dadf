#include "ostrel/core/checksum.h"

#include "ostrel/core/callcontext.h"
#include "ostrel/core/core.h"
#include "ostrel/core/scheduler.h"
#include "ostrel/core/scopeddispatchlock.h"
#include "ostrel/transport/jobderivekey.h"
#include "ostrel/transport/md5.h"

#include "platform/crypto/securebytes.h"

#include <cstring>

namespace Ostrel {

void WipeBuffer(Buffer& buffer) {
    if (buffer.GetData() != nullptr && buffer.GetBufferSize() != 0)
        ::Platform::Crypto::Wipe(buffer.GetData(), buffer.GetBufferSize());
}

uint8_t ChecksumAlgorithm::SetTruncatedLength(uint8_t length) {
    const uint8_t full = GetFullLength();
    m_truncatedLength = (length == 0 || length > full) ? full : length;
    return m_truncatedLength;
}

uint8_t ChecksumAlgorithm::GetTruncatedLength() {
    if (m_truncatedLength == 0)
        m_truncatedLength = GetFullLength();
    return m_truncatedLength;
}

bool ChecksumAlgorithm::Folded(Buffer& input, Buffer& out) {
    if (!Compute(input, out))
        return false;
    const uint32_t length = GetTruncatedLength();
    const uint32_t full = out.GetContentSize();
    if (length == 0 || length >= full)
        return true;
    uint8_t* bytes = out.GetData();
    for (uint32_t i = length; i < full; ++i)
        bytes[length - 1] ^= bytes[i];
    out.SetContentSize(length);
    return true;
}

bool ChecksumAlgorithm::AppendChecksum(Buffer& buffer) {
    if (!IsEnabled())
        return false;
    Buffer value(GetFullLength());
    if (!Folded(buffer, value))
        return false;
    buffer.Append(value);
    return true;
}

bool ChecksumAlgorithm::VerifyAndStrip(Buffer& buffer) {
    if (!IsEnabled())
        return false;
    const uint32_t length = GetTruncatedLength();
    const uint32_t size = buffer.GetContentSize();
    if (size < length)
        return false;
    uint8_t received[256];
    std::memcpy(received, buffer.GetData() + size - length, length);
    buffer.SetContentSize(size - length);
    Buffer value(GetFullLength());
    if (!Folded(buffer, value))
        return false;
    return value.GetContentSize() == length && std::memcmp(value.GetData(), received, length) == 0;
}

Key& ChecksumAlgorithm::ComputeKey(Key& key, const Buffer& input, uint32_t count) {
    Buffer value(input);
    for (uint32_t i = 0; i < count; ++i) {
        Buffer next(GetFullLength());
        Compute(value, next);
        WipeBuffer(value);
        value.Assign(next);
        WipeBuffer(next);
    }
    key = Key(value.GetData(), value.GetContentSize());
    WipeBuffer(value);
    return key;
}

bool ChecksumAlgorithm::DeriveKey(CallContext* context, ChecksumAlgorithm* checksum, const Buffer& password,
                                  uint32_t iterations, Key* outKey, DerivedKeyCache* cache) {
    if (checksum == nullptr)
        return false;
    ScopedDispatchLock hold;
    Core* core = Core::GetCore();
    Scheduler* scheduler = core ? core->GetScheduler() : nullptr;
    if (context == nullptr || scheduler == nullptr || !context->Begin()) {
        delete checksum;
        return false;
    }
    auto* job = new JobDeriveKey(context->GetId(), checksum, password, iterations, outKey, cache);
    if (job == nullptr) {
        delete checksum;
        context->SetStateFailure(Result(Result::kFailure));
        return false;
    }
    scheduler->Queue(job);
    return true;
}

bool ChecksumAlgorithm::DeriveKey(CallContext* context, ChecksumAlgorithm* checksum, const char* password,
                                  uint32_t iterations, Key* outKey, DerivedKeyCache* cache) {
    const uint32_t length = password ? static_cast<uint32_t>(std::strlen(password)) : 0;
    Buffer copy(length);
    if (length != 0)
        copy.Write(password, length);
    const bool started = DeriveKey(context, checksum, copy, iterations, outKey, cache);
    WipeBuffer(copy);
    return started;
}

bool MD5Checksum::Compute(Buffer& input, Buffer& output) {
    MD5 digest;
    const uint32_t size = input.GetContentSize();
    if (size != 0)
        digest.update(input.GetData(), size);
    digest.finalize();
    uint8_t bytes[MD5::kDigestSize];
    digest.raw_digest(bytes);
    const bool ok = output.Write(bytes, sizeof(bytes));
    ::Platform::Crypto::Wipe(bytes, sizeof(bytes));
    return ok;
}

Key& MD5Checksum::ComputeKey(Key& key, const char* text, uint32_t count) {
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    Buffer input(static_cast<uint32_t>(length));
    if (length != 0)
        input.Write(text, static_cast<uint32_t>(length));
    ComputeKey(key, input, count);
    WipeBuffer(input);
    return key;
}

} // namespace Ostrel
