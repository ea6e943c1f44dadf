// Fuzz entries of bitmap decoding: one bitmap tag of any kind over any body, and
// JPEG data through the decoder directly.
#include "vesk/fuzz/veskfuzz.h"

#include "vesk/core/coreplayer.h"
#include "vesk/movie/jpegdecoder.h"
#include "vesk/movie/moviestream.h"
#include "vesk/movie/swfreader.h"
#include "vesk/system/playermemory.h"
#include "vesk/vesklibrary.h"

#include <cstring>
#include <vector>

namespace {

void PutWord(std::vector<uint8_t>* out, uint32_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}

// A long-header tag.
void PutTag(std::vector<uint8_t>* out, uint32_t code, const uint8_t* body, size_t length) {
    PutWord(out, code << 6 | 63);
    PutWord(out, static_cast<uint32_t>(length));
    PutWord(out, static_cast<uint32_t>(length >> 16));
    out->insert(out->end(), body, body + length);
}

} // namespace

int VeskFuzzBitmap(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    VeskTest::StartFuzzLibrary();
    static const uint32_t kCodes[] = {6, 20, 21, 35, 36, 199, 254, 8};
    const uint32_t code = kCodes[data[0] % 8];
    // The rest of the input: for DefineBits a JPEGTables body, a zero byte, then the tag body.
    const uint8_t* body = data + 1;
    size_t bodyLength = size - 1;
    std::vector<uint8_t> movie = {'N', 'Q', 'D', 8, 0, 0, 0, 0, 0x00, 0x00, 0x0C, 0x01, 0x00};
    if (code == 8) {
        const uint8_t* split = static_cast<const uint8_t*>(std::memchr(body, 0xA5, bodyLength));
        const size_t tables = split != nullptr ? static_cast<size_t>(split - body) : bodyLength / 2;
        PutTag(&movie, 8, body, tables);
        const size_t skip = split != nullptr ? tables + 1 : tables;
        body += skip;
        bodyLength -= skip;
    }
    PutTag(&movie, code == 8 ? 6 : code, body, bodyLength);
    PutWord(&movie, 1 << 6);
    PutWord(&movie, 0);
    const uint32_t length = static_cast<uint32_t>(movie.size());
    std::memcpy(movie.data() + 4, &length, 4);
    Vesk::CorePlayer player;
    Vesk::MovieStream stream(&player);
    player.levelZero = &stream;
    if ((stream.StartMovie(movie.data(), static_cast<int32_t>(movie.size()), Vesk::MovieStream::kBorrow) & 0xFF) == 1) {
        stream.GotoFrame(0, false);
        const int32_t id = bodyLength >= 2 ? body[0] | body[1] << 8 : 0;
        if (Vesk::CharacterDef* c = stream.FindCharacter(id)) {
            stream.DecodeBitmap(c);
            stream.PurgeBitmaps();
            stream.DecodeBitmap(c);
        }
    }
    return 0;
}

int VeskFuzzJpeg(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    VeskTest::StartFuzzLibrary();
    std::vector<uint8_t> bytes(data, data + size);
    Vesk::SwfReader reader;
    Vesk::SwfReader::Init(&reader, bytes.data(), static_cast<int32_t>(bytes.size()), nullptr);
    reader.tagStart = 0;
    reader.tagEnd = static_cast<int32_t>(bytes.size());
    Vesk::BitmapList list;
    Vesk::CharacterDef c{};
    c.type = Vesk::CharacterDef::kBitmap;
    Vesk::BitmapCore::Reset(&c.u.bitmap, &list, nullptr);
    Vesk::JpegDecoder* decoder = Vesk::JpegDecoder::Create(nullptr);
    if (decoder != nullptr) {
        if (decoder->Begin(&reader))
            decoder->Decode(&c, true, true, &list);
        // The same bytes once more as an image after tables.
        reader.position = 0;
        decoder->SetStream(&reader);
        decoder->Decode(&c, false, false, nullptr);
        Vesk::JpegDecoder::Destroy(decoder);
    }
    Vesk::BitmapCore::Release(&c.u.bitmap);
    return 0;
}
