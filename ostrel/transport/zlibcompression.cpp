#include "ostrel/transport/zlibcompression.h"

#include "ostrel/core/buffer.h"
#include "ostrel/core/log.h"
#include "ostrel/core/memorymanager.h"

#include <zlib.h>

#include <cstring>

namespace Ostrel {

struct ZLibCompression::Streams {
    z_stream inflater;
    z_stream deflater;
    bool inflaterReady;
    bool deflaterReady;
};

namespace {

voidpf ZLibAllocate(voidpf, uInt items, uInt size) {
    if (items == 0 || size == 0)
        return Z_NULL;
    return MemoryManager::AllocateZeroedArray(items, size);
}

void ZLibRelease(voidpf, voidpf block) {
    MemoryManager::FreeZeroed(block);
}

void TraceZLibResult(int code) {
    TraceLog* trace = TraceLog::GetInstance();
    if (code == Z_OK || !trace->HasAnyFlag(TraceLog::TRACE_ALWAYS))
        return;
    const char* text = nullptr;
    switch (code) {
    case Z_STREAM_END: text = "Got Z_STREAM_END."; break;
    case Z_NEED_DICT: text = "Got Z_NEED_DICT."; break;
    case Z_ERRNO: text = "Got Z_ERRNO."; break;
    case Z_STREAM_ERROR: text = "Got Z_STREAM_ERROR."; break;
    case Z_DATA_ERROR: text = "Got Z_DATA_ERROR."; break;
    case Z_MEM_ERROR: text = "Got Z_MEM_ERROR."; break;
    case Z_BUF_ERROR: text = "Got Z_BUF_ERROR."; break;
    case Z_VERSION_ERROR: text = "Got Z_VERSION_ERROR."; break;
    default: trace->Print("Got ZLib unknown error code = %d", code); return;
    }
    trace->Print("%s", text);
}

void PrepareStream(z_stream& stream) {
    std::memset(&stream, 0, sizeof(stream));
    stream.zalloc = &ZLibAllocate;
    stream.zfree = &ZLibRelease;
    stream.opaque = Z_NULL;
}

} // namespace

ZLibCompression::ZLibCompression() {
    auto* streams = static_cast<Streams*>(MemoryManager::AllocateZeroed(sizeof(Streams)));
    if (streams == nullptr)
        return;
    PrepareStream(streams->inflater);
    PrepareStream(streams->deflater);
    streams->inflaterReady = inflateInit(&streams->inflater) == Z_OK;
    streams->deflaterReady = deflateInit(&streams->deflater, Z_DEFAULT_COMPRESSION) == Z_OK;
    if (!streams->inflaterReady || !streams->deflaterReady) {
        if (streams->inflaterReady)
            inflateEnd(&streams->inflater);
        if (streams->deflaterReady)
            deflateEnd(&streams->deflater);
        MemoryManager::FreeZeroed(streams);
        return;
    }
    m_streams = streams;
}

ZLibCompression::~ZLibCompression() {
    if (m_streams == nullptr)
        return;
    inflateEnd(&m_streams->inflater);
    deflateEnd(&m_streams->deflater);
    MemoryManager::FreeZeroed(m_streams);
}

int ZLibCompression::DoCompress(Buffer& input, Buffer& output) {
    const uint32_t size = input.GetContentSize();
    const uint8_t* data = input.GetData();
    const uint64_t needed = static_cast<uint64_t>(size * 1.001 + 12) + 1;
    if (output.GetBufferSize() < needed && needed <= 0xFFFFFFFFu)
        output.Resize(static_cast<uint32_t>(needed));
    uint64_t produced = ~uint64_t(0);
    if (m_streams != nullptr && output.GetBufferSize() > 1) {
        z_stream& stream = m_streams->deflater;
        deflateReset(&stream);
        stream.next_in = const_cast<Bytef*>(data);
        stream.avail_in = size;
        stream.next_out = output.GetData() + 1;
        stream.avail_out = output.GetBufferSize() - 1;
        deflate(&stream, Z_FINISH);
        produced = stream.total_out;
    }
    if (produced < size) {
        double ratio = static_cast<double>(size) / static_cast<double>(produced) + 1.0;
        output.GetData()[0] = ratio > 255.0 ? 255 : static_cast<uint8_t>(ratio);
        output.SetContentSize(static_cast<uint32_t>(produced) + 1);
        return 0;
    }
    // No gain: stored as it came.
    const uint8_t stored = 0;
    output.Clear();
    output.Write(&stored, 1);
    output.Write(data, size);
    return 0;
}

int ZLibCompression::DoDecompress(Buffer& input, Buffer& output) {
    const uint32_t size = input.GetContentSize();
    if (size == 0)
        return 1;
    const uint8_t* data = input.GetData();
    if (data[0] == 0) {
        output.Clear();
        output.Write(data + 1, size - 1);
        return 0;
    }
    if (m_streams == nullptr)
        return 1;
    uint64_t capacity = static_cast<uint64_t>(data[0]) * size;
    if (capacity > kMaxDecompressedSize)
        capacity = kMaxDecompressedSize;
    if (output.GetBufferSize() < capacity)
        output.Resize(static_cast<uint32_t>(capacity));
    z_stream& stream = m_streams->inflater;
    for (;;) {
        if (output.GetBufferSize() == 0)
            return 1;  // out of memory
        inflateReset(&stream);
        stream.next_in = const_cast<Bytef*>(data + 1);
        stream.avail_in = size - 1;
        stream.next_out = output.GetData();
        stream.avail_out = output.GetBufferSize();
        const int code = inflate(&stream, Z_FINISH);
        if (code == Z_STREAM_END) {
            output.SetContentSize(static_cast<uint32_t>(stream.total_out));
            return 0;
        }
        const bool full = stream.avail_out == 0;
        if ((code == Z_BUF_ERROR || code == Z_OK) && full && output.GetBufferSize() < kMaxDecompressedSize) {
            // The ratio byte understated the size: double, within the cap.
            uint64_t grown = static_cast<uint64_t>(output.GetBufferSize()) * 2;
            if (grown > kMaxDecompressedSize)
                grown = kMaxDecompressedSize;
            const uint32_t before = output.GetBufferSize();
            output.Resize(static_cast<uint32_t>(grown));
            if (output.GetBufferSize() == before)
                return 1;  // out of memory
            continue;
        }
        // A stream cut short (room left) or one inflating past the cap.
        TraceZLibResult(code == Z_OK ? Z_BUF_ERROR : code);
        output.Clear();
        return 1;
    }
}

} // namespace Ostrel
