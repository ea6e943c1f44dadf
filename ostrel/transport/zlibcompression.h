#pragma once
// zlib compression of packet payloads. The payload gets one leading ratio byte: 0 when
// stored as it came (no gain), else a size hint for the reader (uncompressed size / zlib
// stream size + 1, at most 255) followed by a standard zlib stream.

#include "ostrel/transport/compressionalgorithm.h"

#include <cstdint>

namespace Ostrel {

class ZLibCompression : public CompressionAlgorithm {
public:
    // Inflation stops here: a payload is one fragment of at most a datagram before
    // compression, so anything larger is a hostile or corrupt stream.
    static constexpr uint32_t kMaxDecompressedSize = 65535;

    ZLibCompression();
    ~ZLibCompression() override;

    // False when zlib could not set its streams up; every call then fails.
    bool IsReady() const { return m_streams != nullptr; }

protected:
    int DoCompress(Buffer& input, Buffer& output) override;
    int DoDecompress(Buffer& input, Buffer& output) override;

private:
    struct Streams;
    Streams* m_streams = nullptr;
};

} // namespace Ostrel
