#include "vesk/movie/inflatestream.h"

#include "vesk/system/playermemory.h"

#include <zlib.h>

#include <cstring>

namespace Vesk {

namespace {

voidpf ZAlloc(voidpf opaque, uInt items, uInt size) {
    size_t bytes = 0;
    if (__builtin_mul_overflow(static_cast<size_t>(items), static_cast<size_t>(size), &bytes))
        return nullptr;
    return PlayerMemory::Allocate(static_cast<SmallObjectHeap*>(opaque), nullptr, bytes);
}

void ZFree(voidpf, voidpf block) { PlayerMemory::Free(block); }

} // namespace

bool Inflater::Begin() {
    End();
    auto* z = static_cast<z_stream*>(PlayerMemory::Allocate(m_heap, nullptr, sizeof(z_stream)));
    if (z == nullptr)
        return false;
    std::memset(z, 0, sizeof *z);
    z->zalloc = ZAlloc;
    z->zfree = ZFree;
    z->opaque = m_heap;
    if (inflateInit_(z, ZLIB_VERSION, static_cast<int>(sizeof(z_stream))) != Z_OK) {
        PlayerMemory::Free(z);
        return false;
    }
    m_stream = z;
    m_finished = false;
    return true;
}

bool Inflater::Step(const uint8_t* input, uint32_t count, uint8_t* output, uint32_t room, uint32_t* produced,
                    uint32_t* consumed) {
    *produced = 0;
    if (consumed != nullptr)
        *consumed = 0;
    if (m_finished)
        return true;
    auto* z = static_cast<z_stream*>(m_stream);
    if (z == nullptr)
        return false;
    z->next_in = const_cast<Bytef*>(input);
    z->avail_in = count;
    z->next_out = output;
    z->avail_out = room;
    const int result = inflate(z, Z_NO_FLUSH);
    *produced = room - z->avail_out;
    if (consumed != nullptr)
        *consumed = count - z->avail_in;
    if (result == Z_STREAM_END) {
        m_finished = true;
        return true;
    }
    // No progress for want of input or room is not an error.
    return result == Z_OK || result == Z_BUF_ERROR;
}

void Inflater::End() {
    if (m_stream == nullptr)
        return;
    inflateEnd(static_cast<z_stream*>(m_stream));
    PlayerMemory::Free(m_stream);
    m_stream = nullptr;
}

} // namespace Vesk
