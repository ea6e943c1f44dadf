#include "system/math/umacdigest.h"

#include "kestle/file/umachash.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<UMacDigest*> g_digest{nullptr};

} // namespace

void UMacDigest::Begin() {
    m_lock.Enter();
    m_context->Reset();
}

uint32_t UMacDigest::Feed(const void* data, uint32_t length, bool pad) {
    if (data == nullptr || length == 0)
        return 0;
    // The hash reads any alignment, so the data is hashed in place.
    const uint32_t whole = length & ~(kBlockBytes - 1);
    if (whole)
        m_context->Update(data, whole);
    const uint32_t tail = length - whole;
    if (tail) {
        alignas(16) uint8_t block[kBlockBytes] = {};
        std::memcpy(block, static_cast<const uint8_t*>(data) + whole, tail);
        m_context->Update(block, pad ? kBlockBytes : tail);
    }
    return length;
}

uint64_t UMacDigest::End() {
    uint32_t words[2];
    m_context->Final(words);
    uint64_t tag;
    std::memcpy(&tag, words, sizeof tag);
    m_lock.Leave();
    return tag;
}

void SetMessageDigest(UMacDigest* digest) { g_digest.store(digest, std::memory_order_release); }

UMacDigest* GetMessageDigest() { return g_digest.load(std::memory_order_acquire); }
