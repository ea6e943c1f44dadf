// Lazy decoding of bitmap characters from their tags: JPEG with shared or own
// tables, JPEG with an alpha stream, lossless palettes and pixels, raw pixels kept
// in place and images the host supplies.
#include "vesk/core/coreplayer.h"
#include "vesk/movie/inflatestream.h"
#include "vesk/movie/jpegdecoder.h"
#include "vesk/movie/moviestream.h"
#include "vesk/system/playermemory.h"

#include <cstring>

namespace Vesk {

namespace {

enum BitmapTag : int32_t {
    kBitsTag = 6,
    kLosslessTag = 20,
    kJpeg2Tag = 21,
    kJpeg3Tag = 35,
    kLossless2Tag = 36,
    kRawPixelsTag = 199,
    kExternalImageTag = 254,
};

constexpr int32_t kDecodeFailed = 6;
constexpr int32_t kDecodeFailedLowMemory = 9;
constexpr uint32_t kAlphaScratch = 2048;

// A zlib stream over a range of the tag, read in pieces.
struct InflateSource {
    Inflater* inflater;
    const uint8_t* input;
    uint32_t left;

    // Bytes produced into out, up to count; fewer when the stream ends or breaks.
    uint32_t Read(uint8_t* out, uint32_t count) {
        uint32_t done = 0;
        while (done < count && !inflater->Finished()) {
            uint32_t produced = 0;
            uint32_t consumed = 0;
            if (!inflater->Step(input, left, out + done, count - done, &produced, &consumed))
                break;
            input += consumed;
            left -= consumed;
            done += produced;
            if (produced == 0 && consumed == 0)
                break;
        }
        return done;
    }
};

uint32_t PaletteEntry(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return static_cast<uint32_t>(b) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(r) << 16 |
           static_cast<uint32_t>(a) << 24;
}

} // namespace

BitmapList* MovieStream::Bitmaps() const { return player != nullptr ? &player->bitmaps : nullptr; }

void MovieStream::PurgeAllBitmaps() {
    if (BitmapList* list = Bitmaps())
        list->Purge(0);
    else
        PurgeBitmaps();
}

void MovieStream::SetLowMemory(bool on) {
    if (BitmapList* list = Bitmaps())
        list->lowMemory = on;
}

bool MovieStream::LowMemory() const {
    const BitmapList* list = Bitmaps();
    return list != nullptr && list->lowMemory;
}

void MovieStream::Bracket(int32_t open) {
    if (player != nullptr)
        player->DecodeBracket(open);
}

void MovieStream::ReportDecodeFailure() {
    if (player != nullptr)
        player->ReportError(LowMemory() ? kDecodeFailedLowMemory : kDecodeFailed);
}

bool MovieStream::PrepareJpegTables(int32_t start, int32_t end) {
    if (jpegTables != nullptr)
        return true;
    if (dataBuffer == nullptr || start < 0 || end < start || end > dataLength)
        return false;
    jpegTablesStart = start;
    jpegTablesEnd = end;
    jpegTables = JpegDecoder::Create(player != nullptr ? player->heap : nullptr);
    if (jpegTables == nullptr)
        return false;
    SwfReader tables;
    SwfReader::Init(&tables, dataBuffer, dataLength, this, start, version, SwfReader::kNoLimit, 0);
    tables.tagStart = start;
    tables.tagEnd = end;
    if (!jpegTables->Begin(&tables)) {
        DestroyJpegTables();
        return false;
    }
    return true;
}

int32_t MovieStream::DecodeJpeg(CharacterDef* bitmap, SwfReader* tagReader, bool withAlpha, bool inRetry,
                                bool mayRetry) {
    (void)withAlpha;
    Bracket(1);
    JpegDecoder* decoder = JpegDecoder::Create(player != nullptr ? player->heap : nullptr);
    if (decoder == nullptr) {
        Bracket(0);
        return 0;
    }
    const SwfReader start = *tagReader;
    if (!decoder->Begin(tagReader)) {
        PurgeAllBitmaps();
        SetLowMemory(false);
        *tagReader = start;
        if (!decoder->Begin(tagReader)) {
            JpegDecoder::Destroy(decoder);
            Bracket(0);
            return 0;
        }
    }
    int32_t result = decoder->Decode(bitmap, true, false, nullptr);
    if (result < 0 && mayRetry && !inRetry && LowMemory()) {
        PurgeAllBitmaps();
        SetLowMemory(false);
        *tagReader = start;
        result = decoder->Begin(tagReader) ? decoder->Decode(bitmap, true, false, nullptr) : -1;
    }
    JpegDecoder::Destroy(decoder);
    Bracket(0);
    if (result != 0 && result != 1)
        ReportDecodeFailure();
    SetLowMemory(false);
    return result == 0 ? 1 : 0;
}

void MovieStream::DecodeBitmap(CharacterDef* c) {
    if (c == nullptr || c->type != CharacterDef::kBitmap)
        return;
    BitmapCore* b = &c->u.bitmap;
    if (BitmapList* list = Bitmaps())
        list->Touch(b);
    if (BitmapCore::HasPixels(b) || b->external)
        return;
    const char* externalName = b->externalName;
    void* externalHandle = b->externalHandle;
    BitmapCore::Release(b);
    BitmapCore::Reset(b, Bitmaps(), player != nullptr ? player->heap : nullptr);
    b->externalName = externalName;
    b->externalHandle = externalHandle;
    // The tag is read again from its header, in whichever form it was written.
    const uint8_t* tag = static_cast<const uint8_t*>(c->data);
    if (dataBuffer == nullptr || tag < dataBuffer || tag >= dataBuffer + dataLength)
        return;
    SwfReader r;
    SwfReader::Init(&r, dataBuffer, dataLength, this, static_cast<int32_t>(tag - dataBuffer), version,
                    SwfReader::kNoLimit, 0);
    const int32_t code = r.ReadTagHeader(dataLength);
    if (code == SwfReader::kTagMalformed) {
        if (player != nullptr)
            player->SetBadMovie();
        return;
    }
    if (code < 0)
        return;
    r.GetWord();
    switch (code) {
    case kBitsTag: DecodeBitsWithTables(c, &r); break;
    case kJpeg2Tag: DecodeJpeg(c, &r, false, false, true); break;
    case kJpeg3Tag: DecodeJpegWithAlpha(c, &r); break;
    case kLosslessTag:
    case kLossless2Tag: DecodeLossless(c, &r, code == kLossless2Tag); break;
    case kRawPixelsTag: {
        const uint8_t wide = r.GetByte();
        const int32_t w = r.GetWord();
        const int32_t h = r.GetWord();
        const uint8_t alpha = r.GetByte();
        r.position += r.GetByte();
        const uint8_t format = wide != 0 ? BitmapCore::kBgra32 : BitmapCore::kRgb15;
        // The pixels are used where they lie, so they must all lie inside the tag.
        const int64_t need = static_cast<int64_t>(BitmapCore::RowBytesFor(format, w)) * h;
        const int64_t have = static_cast<int64_t>(r.tagEnd) - r.position;
        if (need > 0 && need <= have && BitmapCore::InitExternal(b, format, w, h, r.data + r.position))
            b->hasAlpha = alpha;
        else
            ReportDecodeFailure();
        break;
    }
    case kExternalImageTag: {
        const int32_t w = r.GetWord();
        const int32_t h = r.GetWord();
        if (BitmapCore::Create(b, BitmapCore::kBgra32, w, h, nullptr, true)) {
            b->externalName = externalName;
            b->externalHandle = externalHandle;
        }
        break;
    }
    default: break;
    }
}

void MovieStream::DecodeBitsWithTables(CharacterDef* c, SwfReader* r) {
    if (jpegTables == nullptr)
        return;
    if (!jpegTables->IsIdle()) {
        // A decode that stopped half way leaves the tables decoder mid-image.
        const int32_t start = jpegTablesStart;
        const int32_t end = jpegTablesEnd;
        DestroyJpegTables();
        if (!PrepareJpegTables(start, end))
            return;
    }
    Bracket(1);
    const SwfReader start = *r;
    jpegTables->SetStream(r);
    int32_t result = jpegTables->Decode(c, false, true, Bitmaps());
    if (result < 0 && LowMemory()) {
        PurgeAllBitmaps();
        SetLowMemory(false);
        *r = start;
        jpegTables->SetStream(r);
        result = jpegTables->Decode(c, false, false, nullptr);
    }
    if (result != 0)
        ReportDecodeFailure();
    jpegTables->SetStream(nullptr);
    SetLowMemory(false);
    Bracket(0);
}

void MovieStream::DecodeJpegWithAlpha(CharacterDef* c, SwfReader* r) {
    BitmapCore* b = &c->u.bitmap;
    const uint32_t alphaOffset = r->GetDWord();
    const int64_t jpegEnd = static_cast<int64_t>(r->position) + alphaOffset;
    if (jpegEnd > r->tagEnd) {
        ReportDecodeFailure();
        return;
    }
    SwfReader jpeg = *r;
    jpeg.tagEnd = static_cast<int32_t>(jpegEnd);
    if (!DecodeJpeg(c, &jpeg, true, false, true))
        return;
    uint8_t* pixels = BitmapCore::Lock(b);
    b->hasAlpha = 1;
    Inflater inflater(player != nullptr ? player->heap : nullptr);
    auto* scratch = static_cast<uint8_t*>(
        PlayerMemory::Allocate(player != nullptr ? player->heap : nullptr, nullptr, kAlphaScratch));
    if (pixels == nullptr || scratch == nullptr || !inflater.Begin()) {
        PlayerMemory::Free(scratch);
        BitmapCore::Unlock(b);
        BitmapCore::Release(b);
        return;
    }
    InflateSource source{&inflater, r->data + jpegEnd, static_cast<uint32_t>(r->tagEnd - jpegEnd)};
    const int64_t total = static_cast<int64_t>(b->width) * b->height;
    for (int64_t i = 0; i < total;) {
        const uint32_t want = total - i < kAlphaScratch ? static_cast<uint32_t>(total - i) : kAlphaScratch;
        const uint32_t got = source.Read(scratch, want);
        for (uint32_t k = 0; k < got; ++k) {
            // Rows of format 5 are exactly 4 x width bytes, so pixel i lies at 4i.
            uint8_t* p = pixels + 4 * (i + k);
            const uint8_t a = scratch[k];
            p[0] = p[0] < a ? p[0] : a;
            p[1] = p[1] < a ? p[1] : a;
            p[2] = p[2] < a ? p[2] : a;
            p[3] = a;
        }
        i += got;
        if (got < want)
            break;
    }
    PlayerMemory::Free(scratch);
    BitmapCore::Unlock(b);
}

void MovieStream::DecodeLossless(CharacterDef* c, SwfReader* r, bool withAlpha) {
    BitmapCore* b = &c->u.bitmap;
    SmallObjectHeap* heap = player != nullptr ? player->heap : nullptr;
    const uint8_t fileFormat = r->GetByte();
    const int32_t w = r->GetWord();
    const int32_t h = r->GetWord();
    int32_t colors = 0;
    if (fileFormat <= BitmapCore::kIndex8)
        colors = r->GetByte() + 1;
    if (fileFormat != BitmapCore::kIndex8 && fileFormat != BitmapCore::kRgb15 && fileFormat != BitmapCore::kBgra32)
        return;
    if (w < 1 || h < 1 || w > BitmapCore::kMaxSide || h > BitmapCore::kMaxSide) {
        ReportDecodeFailure();
        return;
    }
    Bracket(1);
    Inflater inflater(heap);
    if (!inflater.Begin()) {
        PurgeAllBitmaps();
        SetLowMemory(false);
        if (!inflater.Begin()) {
            Bracket(0);
            return;
        }
    }
    const int32_t end = r->tagEnd < r->length ? r->tagEnd : r->length;
    InflateSource source{&inflater, r->data + r->position,
                         end > r->position ? static_cast<uint32_t>(end - r->position) : 0u};
    uint32_t palette[BitmapCore::kPaletteEntries] = {};
    if (colors > 0) {
        uint8_t table[BitmapCore::kPaletteEntries * 4];
        const int32_t entryBytes = withAlpha ? 4 : 3;
        const uint32_t got = source.Read(table, static_cast<uint32_t>(colors * entryBytes));
        for (int32_t i = 0; i < colors && static_cast<uint32_t>((i + 1) * entryBytes) <= got; ++i) {
            const uint8_t* e = table + i * entryBytes;
            palette[i] = PaletteEntry(e[0], e[1], e[2], withAlpha ? e[3] : 0xFF);
        }
    }
    bool made = BitmapCore::Create(b, fileFormat, w, h, colors > 0 ? palette : nullptr, false, false, colors);
    if (!made) {
        if (BitmapList* list = Bitmaps())
            list->Purge(static_cast<int64_t>(BitmapCore::RowBytesFor(fileFormat, w)) * h);
        else
            PurgeBitmaps();
        SetLowMemory(false);
        made = BitmapCore::Create(b, fileFormat, w, h, colors > 0 ? palette : nullptr, false, false, colors);
    }
    Bracket(0);
    if (!made)
        return;
    b->hasAlpha = withAlpha ? 1 : 0;
    uint8_t* pixels = BitmapCore::Lock(b);
    const int64_t bytes = BitmapCore::ByteSize(b);
    const uint32_t got = source.Read(pixels, static_cast<uint32_t>(bytes));
    // Rows a short stream did not reach are zero.
    if (got < bytes)
        std::memset(pixels + got, 0, static_cast<size_t>(bytes - got));
    ConvertLosslessPixels(pixels, got, fileFormat);
    BitmapCore::Unlock(b);
}

} // namespace Vesk
