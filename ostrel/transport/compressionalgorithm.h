#pragma once
// Plug-in base of the payload compressors. The wrappers serialise an engine shared by
// several stream types, time each call and keep byte totals of compression.
// Transforms answer 0 for success, any other value is a failure code.

#include "ostrel/core/mutexprimitive.h"
#include "ostrel/core/pluginobject.h"
#include "ostrel/core/profilingunit.h"

#include <cstdint>

namespace Ostrel {

class Buffer;

class CompressionAlgorithm : public PluginObject {
public:
    CompressionAlgorithm();
    ~CompressionAlgorithm() override;
    CompressionAlgorithm(const CompressionAlgorithm&) = delete;
    CompressionAlgorithm& operator=(const CompressionAlgorithm&) = delete;

    // The writer's form: input into output, counted in the totals.
    int Compress(Buffer& input, Buffer& output);
    // The reader's form, in place; the buffer changes only on success.
    int Decompress(Buffer& buffer);

    uint32_t GetTotalInput() const { return m_totalInput; }
    uint32_t GetTotalOutput() const { return m_totalOutput; }
    ProfilingUnit& GetCompressionUnit() { return m_compressionUnit; }
    ProfilingUnit& GetDecompressionUnit() { return m_decompressionUnit; }

protected:
    virtual int DoCompress(Buffer& input, Buffer& output) = 0;
    virtual int DoDecompress(Buffer& input, Buffer& output) = 0;

private:
    uint32_t m_totalInput = 0;
    uint32_t m_totalOutput = 0;
    MutexPrimitive m_lock;
    ProfilingUnit m_compressionUnit;
    ProfilingUnit m_decompressionUnit;
};

} // namespace Ostrel
