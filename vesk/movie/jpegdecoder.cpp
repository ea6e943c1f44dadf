#include "vesk/movie/jpegdecoder.h"

#include "vesk/movie/characterdef.h"
#include "vesk/movie/swfreader.h"
#include "vesk/system/playermemory.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>

namespace Vesk {

namespace {

constexpr size_t kJpegSourceBlock = 512;
constexpr int kJpegIdleState = 200; // libjpeg's start state after a tables-only stream

struct JpegState {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    jpeg_source_mgr source;
    jmp_buf escape;
    SwfReader* stream;
    SmallObjectHeap* heap;
    uint8_t* row;
    BitmapCore* target;
    bool created;
    uint8_t fakeEnd[2];
    uint8_t buffer[kJpegSourceBlock];
};

JpegState* StateOf(j_common_ptr c) { return static_cast<JpegState*>(c->client_data); }

// Corrupt data must not continue on a broken state: leave for the caller's frame.
void JpegErrorExit(j_common_ptr c) { std::longjmp(StateOf(c)->escape, 1); }
void JpegEmitMessage(j_common_ptr, int) {}
void JpegOutputMessage(j_common_ptr) {}

void JpegInitSource(j_decompress_ptr) {}
void JpegTermSource(j_decompress_ptr) {}

boolean JpegFillInput(j_decompress_ptr d) {
    JpegState* s = StateOf(reinterpret_cast<j_common_ptr>(d));
    int32_t n = s->stream != nullptr ? s->stream->GetData(s->buffer, static_cast<int32_t>(kJpegSourceBlock)) : 0;
    if (n <= 0) {
        // Truncated data ends the image instead of failing it.
        s->buffer[0] = 0xFF;
        s->buffer[1] = JPEG_EOI;
        n = 2;
    }
    s->source.next_input_byte = s->buffer;
    s->source.bytes_in_buffer = static_cast<size_t>(n);
    return TRUE;
}

void JpegSkipInput(j_decompress_ptr d, long count) {
    JpegState* s = StateOf(reinterpret_cast<j_common_ptr>(d));
    if (count <= 0)
        return;
    while (static_cast<size_t>(count) > s->source.bytes_in_buffer) {
        count -= static_cast<long>(s->source.bytes_in_buffer);
        JpegFillInput(d);
    }
    s->source.next_input_byte += count;
    s->source.bytes_in_buffer -= static_cast<size_t>(count);
}

uint8_t ClampChannel(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

} // namespace

JpegDecoder* JpegDecoder::Create(SmallObjectHeap* heap) {
    void* self = PlayerMemory::Allocate(heap, nullptr, sizeof(JpegDecoder));
    if (self == nullptr)
        return nullptr;
    auto* decoder = new (self) JpegDecoder();
    auto* s = static_cast<JpegState*>(PlayerMemory::Allocate(heap, nullptr, sizeof(JpegState)));
    if (s != nullptr) {
        std::memset(static_cast<void*>(s), 0, sizeof *s);
        s->heap = heap;
    }
    decoder->m_state = s;
    return decoder;
}

void JpegDecoder::Destroy(JpegDecoder* decoder) {
    if (decoder == nullptr)
        return;
    auto* s = static_cast<JpegState*>(decoder->m_state);
    if (s != nullptr) {
        if (s->created)
            jpeg_destroy_decompress(&s->cinfo);
        PlayerMemory::Free(s->row);
        PlayerMemory::Free(s);
    }
    decoder->~JpegDecoder();
    PlayerMemory::Free(decoder);
}

bool JpegDecoder::Begin(SwfReader* stream) {
    auto* s = static_cast<JpegState*>(m_state);
    if (s == nullptr)
        return false;
    if (s->created) {
        jpeg_destroy_decompress(&s->cinfo);
        s->created = false;
    }
    s->cinfo.err = jpeg_std_error(&s->errors);
    s->errors.error_exit = JpegErrorExit;
    s->errors.emit_message = JpegEmitMessage;
    s->errors.output_message = JpegOutputMessage;
    s->cinfo.client_data = s;
    if (setjmp(s->escape) != 0) {
        if (s->created)
            jpeg_destroy_decompress(&s->cinfo);
        s->created = false;
        return false;
    }
    jpeg_create_decompress(&s->cinfo);
    s->cinfo.client_data = s;
    s->created = true;
    s->source.init_source = JpegInitSource;
    s->source.fill_input_buffer = JpegFillInput;
    s->source.skip_input_data = JpegSkipInput;
    s->source.resync_to_restart = jpeg_resync_to_restart;
    s->source.term_source = JpegTermSource;
    s->source.bytes_in_buffer = 0;
    s->source.next_input_byte = nullptr;
    s->cinfo.src = &s->source;
    s->stream = stream;
    const int result = jpeg_read_header(&s->cinfo, FALSE);
    return result == JPEG_HEADER_OK || result == JPEG_HEADER_TABLES_ONLY;
}

void JpegDecoder::SetStream(SwfReader* stream) {
    auto* s = static_cast<JpegState*>(m_state);
    if (s == nullptr)
        return;
    s->stream = stream;
    s->source.bytes_in_buffer = 0;
    s->source.next_input_byte = nullptr;
}

bool JpegDecoder::ReadHeaderIsProgressive() {
    auto* s = static_cast<JpegState*>(m_state);
    if (s == nullptr || !s->created)
        return false;
    if (setjmp(s->escape) != 0) {
        jpeg_abort_decompress(&s->cinfo);
        return false;
    }
    if (jpeg_read_header(&s->cinfo, TRUE) != JPEG_HEADER_OK)
        return false;
    return jpeg_has_multiple_scans(&s->cinfo) != 0;
}

int32_t JpegDecoder::ImageWidth() const {
    auto* s = static_cast<const JpegState*>(m_state);
    return s != nullptr && s->created ? static_cast<int32_t>(s->cinfo.image_width) : 0;
}

int32_t JpegDecoder::ImageHeight() const {
    auto* s = static_cast<const JpegState*>(m_state);
    return s != nullptr && s->created ? static_cast<int32_t>(s->cinfo.image_height) : 0;
}

bool JpegDecoder::IsIdle() const {
    auto* s = static_cast<const JpegState*>(m_state);
    return s != nullptr && s->created && s->cinfo.global_state == kJpegIdleState;
}

int32_t JpegDecoder::Decode(CharacterDef* character, bool headerRead, bool retry, BitmapList* purgeList) {
    auto* s = static_cast<JpegState*>(m_state);
    if (s == nullptr || !s->created || character == nullptr)
        return -1;
    s->target = &character->u.bitmap;
    if (setjmp(s->escape) != 0) {
        // Nothing with a destructor lies between here and libjpeg.
        PlayerMemory::Free(s->row);
        s->row = nullptr;
        BitmapCore::Release(s->target);
        jpeg_abort_decompress(&s->cinfo);
        return -1;
    }
    if (!headerRead && jpeg_read_header(&s->cinfo, TRUE) != JPEG_HEADER_OK)
        return -1;
    switch (s->cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE: s->cinfo.out_color_space = JCS_GRAYSCALE; break;
    case JCS_CMYK:
    case JCS_YCCK: s->cinfo.out_color_space = JCS_CMYK; break;
    case JCS_RGB:
    case JCS_YCbCr: s->cinfo.out_color_space = JCS_RGB; break;
    default: jpeg_abort_decompress(&s->cinfo); return -1;
    }
    if (s->cinfo.image_width < 1 || s->cinfo.image_height < 1 || s->cinfo.image_width > BitmapCore::kMaxSide ||
        s->cinfo.image_height > BitmapCore::kMaxSide) {
        jpeg_abort_decompress(&s->cinfo);
        return -1;
    }
    jpeg_start_decompress(&s->cinfo);
    const int32_t w = static_cast<int32_t>(s->cinfo.output_width);
    const int32_t h = static_cast<int32_t>(s->cinfo.output_height);
    const int32_t components = s->cinfo.output_components;
    BitmapCore* bitmap = s->target;
    if (!BitmapCore::Create(bitmap, BitmapCore::kBgra32, w, h, nullptr, false)) {
        if (!retry || purgeList == nullptr) {
            jpeg_abort_decompress(&s->cinfo);
            return -1;
        }
        purgeList->Purge(0);
        if (!BitmapCore::Create(bitmap, BitmapCore::kBgra32, w, h, nullptr, false)) {
            jpeg_abort_decompress(&s->cinfo);
            return -1;
        }
    }
    bitmap->hasAlpha = 0;
    s->row = static_cast<uint8_t*>(PlayerMemory::Allocate(s->heap, nullptr, static_cast<size_t>(w) * components));
    if (s->row == nullptr) {
        BitmapCore::Release(bitmap);
        jpeg_abort_decompress(&s->cinfo);
        return -1;
    }
    uint8_t* pixels = BitmapCore::Lock(bitmap);
    while (s->cinfo.output_scanline < s->cinfo.output_height) {
        const int32_t y = static_cast<int32_t>(s->cinfo.output_scanline);
        JSAMPROW rows[1] = {s->row};
        if (jpeg_read_scanlines(&s->cinfo, rows, 1) != 1) {
            BitmapCore::Unlock(bitmap);
            PlayerMemory::Free(s->row);
            s->row = nullptr;
            BitmapCore::Release(bitmap);
            jpeg_abort_decompress(&s->cinfo);
            return -1;
        }
        uint8_t* out = pixels + static_cast<int64_t>(y) * bitmap->rowBytes;
        const uint8_t* in = s->row;
        for (int32_t x = 0; x < w; ++x, out += 4, in += components) {
            uint8_t r;
            uint8_t g;
            uint8_t b;
            if (components == 1) {
                r = g = b = in[0];
            } else if (components == 3) {
                r = in[0];
                g = in[1];
                b = in[2];
            } else {
                // A channel may not fall below 0 and spill into its neighbours.
                const int32_t t = in[3] / 2;
                r = ClampChannel(255 - in[0] - t);
                g = ClampChannel(255 - in[1] - t);
                b = ClampChannel(255 - in[2] - t);
            }
            out[0] = b;
            out[1] = g;
            out[2] = r;
            out[3] = 0xFF;
        }
    }
    PlayerMemory::Free(s->row);
    s->row = nullptr;
    BitmapCore::Unlock(bitmap);
    jpeg_finish_decompress(&s->cinfo);
    return 0;
}

} // namespace Vesk
