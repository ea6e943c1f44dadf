#include "ostrel/transport/compressionalgorithm.h"

#include "ostrel/core/buffer.h"
#include "ostrel/transport/systemclock.h"

namespace Ostrel {

namespace {

constexpr uint32_t kDecompressCapacity = 1024;

} // namespace

CompressionAlgorithm::CompressionAlgorithm()
    : m_compressionUnit("Compression", 0, ""), m_decompressionUnit("Decompression", 0, "") {}

CompressionAlgorithm::~CompressionAlgorithm() = default;

int CompressionAlgorithm::Compress(Buffer& input, Buffer& output) {
    ScopedCS hold(m_lock);
    const uint64_t start = GetMicroseconds();
    const int result = DoCompress(input, output);
    m_compressionUnit.AddSample(GetMicroseconds() - start);
    m_totalInput += input.GetContentSize();
    m_totalOutput += output.GetContentSize();
    return result;
}

int CompressionAlgorithm::Decompress(Buffer& buffer) {
    ScopedCS hold(m_lock);
    Buffer temporary(kDecompressCapacity);
    const uint64_t start = GetMicroseconds();
    const int result = DoDecompress(buffer, temporary);
    m_decompressionUnit.AddSample(GetMicroseconds() - start);
    // A failed call leaves the payload as it came (nothing half-inflated is handed on).
    if (result == 0)
        buffer.Assign(temporary);
    return result;
}

} // namespace Ostrel
