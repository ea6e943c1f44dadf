#include "vesk/core/movieparse.h"

#include "vesk/core/coreplayer.h"
#include "vesk/movie/inflatestream.h"
#include "vesk/movie/moviechecks.h"
#include "vesk/movie/moviestream.h"
#include "vesk/movie/swfreader.h"
#include "vesk/system/playermemory.h"

#include <cstring>

namespace Vesk {

namespace {
constexpr int64_t kSignatureAndLength = 8;
constexpr uint32_t kPlainMinimumLength = 32;
constexpr uint32_t kCompressedInput = 512;
constexpr uint32_t kCompressedOutput = 1024;
constexpr uint32_t kCompressedMinimumOutput = 30;

uint32_t DeclaredLength(const uint8_t* b) {
    return uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
}

bool HasSignature(const uint8_t* b, const char* signature) { return std::memcmp(b, signature, 3) == 0; }
} // namespace

uint32_t SwfVersionByte(const uint8_t* buffer, int64_t length) {
    return buffer != nullptr && length >= 4 ? buffer[3] : 0;
}

void ReadSwfRect(SwfReader* reader, SRect* rect) { reader->GetRect(rect); }

bool ParseHeaderFields(const uint8_t* bytes, int64_t length, MovieHeaderInfo* info) {
    if (bytes == nullptr || length < 1)
        return false;
    const int32_t nbits = bytes[0] >> 3;
    const int64_t rectBytes = (5 + 4 * int64_t(nbits) + 7) / 8;
    if (rectBytes + 4 > length)
        return false;
    SwfReader r;
    SwfReader::Init(&r, bytes, static_cast<int32_t>(rectBytes + 4), nullptr);
    SRect rect;
    ReadSwfRect(&r, &rect);
    r.GetWord(); // frame rate
    const uint16_t count = r.GetWord();
    info->xmin = rect.xmin;
    info->xmax = rect.xmax;
    info->ymin = rect.ymin;
    info->ymax = rect.ymax;
    info->frameCount = count;
    return true;
}

int32_t ParseCompressedHeader(const uint8_t* buffer, int64_t length, MovieHeaderInfo* info) {
    if (buffer == nullptr || length <= kSignatureAndLength)
        return 0;
    auto* out = static_cast<uint8_t*>(PlayerMemory::Allocate(nullptr, nullptr, kCompressedOutput));
    if (out == nullptr)
        return 255;
    Inflater inflater(nullptr);
    int32_t result = 255;
    if (inflater.Begin()) {
        const int64_t body = length - kSignatureAndLength;
        const uint32_t input = body < kCompressedInput ? static_cast<uint32_t>(body) : kCompressedInput;
        uint32_t produced = 0;
        result = 0;
        if (inflater.Step(buffer + kSignatureAndLength, input, out, kCompressedOutput, &produced) &&
            produced >= kCompressedMinimumOutput && ParseHeaderFields(out, produced, info)) {
            info->version = buffer[3];
            result = 1;
        }
    }
    PlayerMemory::Free(out);
    return result;
}

int32_t CheckMovieData(const uint8_t* buffer, int64_t length, MovieHeaderInfo* info) {
    if (buffer == nullptr || length < kSignatureAndLength)
        return 0;
    const uint32_t declared = DeclaredLength(buffer);
    const bool own = HasPrivateSignature(buffer, length) && HasSignature(buffer, "NQD");
    const bool plain = HasSignature(buffer, "FWS");
    const bool compressed = HasSignature(buffer, "CWS");
    if (!own) {
        if (!(plain || compressed) || declared <= kPlainMinimumLength || length <= kPlainMinimumLength)
            return 0;
    }
    if (compressed)
        return ParseCompressedHeader(buffer, length, info) == 1 ? 1 : 0;
    if (static_cast<int64_t>(declared) != length)
        return 0;
    if (!ParseHeaderFields(buffer + kSignatureAndLength, length - kSignatureAndLength, info))
        return 0;
    info->version = buffer[3];
    return 1;
}

bool ParseMovieBuffer(CorePlayer* core, MovieStream* root, const uint8_t* buffer, int64_t length, bool flag) {
    if (core == nullptr || root == nullptr)
        return false;
    if (!AcceptMovie(buffer, length, true, flag, core)) {
        core->parseState = -1;
        return false;
    }
    const int32_t count = length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
    const int32_t result = root->BeginStream(buffer, count);
    if (result == SwfReader::kTagMalformed || root->state != 0) {
        core->parseState = -2;
        return false;
    }
    core->parseState = 0;
    root->threadFlags |= ScriptThread::kPlaying | ScriptThread::kLoops;
    // The first frame's tags run now, so the stage colour and the first placements
    // are there before the first step.
    root->GotoFrame(0, false);
    return true;
}

bool ImageMovieBuilder(const char*, uint32_t, uint32_t, uint8_t** data, uint32_t* size) {
    if (data != nullptr)
        *data = nullptr;
    if (size != nullptr)
        *size = 0;
    return false;
}

} // namespace Vesk
