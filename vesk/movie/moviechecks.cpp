#include "vesk/movie/moviechecks.h"

#include "vesk/core/coreplayer.h"
#include "vesk/movie/inflatestream.h"
#include "vesk/movie/swfreader.h"
#include "vesk/system/playermemory.h"

namespace Vesk {

namespace {

constexpr int32_t kErrorStandardMovie = 254;
constexpr uint32_t kRateWindow = 7863808; // rate x 256 - 512 above this: below 2/256 or above 120 fps
constexpr int64_t kMinimumDeclaredLength = 20;
constexpr uint32_t kCompressedProbeInput = 512;
constexpr uint32_t kCompressedProbeOutput = 1024;
constexpr uint32_t kCompressedProbeMinimum = 22 + 8;
constexpr int64_t kFirstTagMinimum = 27;
constexpr int32_t kTagFileAttributes = 69;
constexpr uint8_t kUseNetwork = 0x01;
constexpr uint8_t kActionScript3 = 0x08;

uint8_t Upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

bool PrefixNoCase(const uint8_t* data, int64_t length, const char* prefix) {
    for (int64_t i = 0; prefix[i] != 0; ++i)
        if (i >= length || Upper(data[i]) != static_cast<uint8_t>(prefix[i]))
            return false;
    return true;
}

bool Prefix(const uint8_t* data, int64_t length, const char* prefix) {
    for (int64_t i = 0; prefix[i] != 0; ++i)
        if (i >= length || data[i] != static_cast<uint8_t>(prefix[i]))
            return false;
    return true;
}

int32_t Clamp(int64_t length) { return length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length); }

// The first tag header behind the header and frame fields.
int32_t FirstTag(const uint8_t* bytes, int64_t length, uint8_t* firstBodyByte) {
    if (bytes == nullptr || length < kFirstTagMinimum)
        return -1;
    SwfReader r;
    SwfReader::Init(&r, bytes, Clamp(length), nullptr, 8);
    SRect rect;
    r.GetRect(&rect);
    r.position += 4;
    if (r.position > r.length)
        return -1;
    const int32_t code = r.ReadTagHeader(r.length);
    if (code < 0)
        return code;
    *firstBodyByte = r.tagEnd > r.position ? r.GetByte() : 0;
    return code;
}

} // namespace

bool HasMovieSignature(const uint8_t* data, int64_t length) {
    return data != nullptr && length >= 3 && (PrefixNoCase(data, length, "FWS") || PrefixNoCase(data, length, "<?"));
}

bool HasCompressedSignature(const uint8_t* data, int64_t length) {
    return data != nullptr && length > 2 && PrefixNoCase(data, length, "CWS");
}

bool HasPrivateSignature(const uint8_t* data, int64_t length) {
    return data != nullptr && length > 2 && PrefixNoCase(data, length, "NQD");
}

int32_t SignatureVersion(const uint8_t* data, int64_t length) {
    return data != nullptr && length >= 4 ? data[3] : 0;
}

bool IsOtherData(const uint8_t* data, int64_t length) {
    return data != nullptr && length >= 4 && !PrefixNoCase(data, length, "FWS") &&
           !PrefixNoCase(data, length, "<?") && !PrefixNoCase(data, length, "CWS");
}

bool CheckHeaderFields(const uint8_t* p, int64_t length) {
    if (p == nullptr || length < 1)
        return false;
    const int32_t nbits = p[0] >> 3;
    const int64_t rectBytes = (5 + 4 * nbits + 7) / 8;
    if (rectBytes + 4 > length)
        return false;
    SwfReader r;
    SwfReader::Init(&r, p, Clamp(length), nullptr);
    SRect rect;
    r.GetRect(&rect);
    const uint32_t rate = r.GetWord();
    const uint32_t count = r.GetWord();
    if (rate * 256u - 512u > kRateWindow)
        return false;
    return count != 0;
}

bool AcceptMovie(const uint8_t* data, int64_t length, bool checkCompressed, bool allowCompressedCheck,
                 CorePlayer* player) {
    if (data == nullptr || length <= 7)
        return false;
    const bool privateMovie = Prefix(data, length, "NQD");
    if (!privateMovie) {
        if (player == nullptr || !player->acceptPlainMovies)
            return false;
        player->ReportError(kErrorStandardMovie);
        if (!Prefix(data, length, "FWS") && !Prefix(data, length, "CWS"))
            return false;
        if (data[3] < 1 || data[3] > 9)
            return false;
    }
    const int64_t declared = static_cast<int64_t>(data[4]) | static_cast<int64_t>(data[5]) << 8 |
                             static_cast<int64_t>(data[6]) << 16 | static_cast<int64_t>(data[7]) << 24;
    if (declared <= 7)
        return false;
    const bool compressed = Prefix(data, length, "CWS");
    if (!compressed && length != declared)
        return true;
    if (declared <= kMinimumDeclaredLength)
        return false;
    if (!compressed)
        return CheckHeaderFields(data + 8, length - 8);
    if (!(checkCompressed && allowCompressedCheck))
        return true;
    SmallObjectHeap* heap = player != nullptr ? player->heap : nullptr;
    auto* out = static_cast<uint8_t*>(PlayerMemory::Allocate(heap, nullptr, kCompressedProbeOutput));
    if (out == nullptr)
        return false;
    Inflater inflater(heap);
    bool accepted = false;
    if (inflater.Begin()) {
        const int64_t body = length - 8;
        const uint32_t input = body < kCompressedProbeInput ? static_cast<uint32_t>(body) : kCompressedProbeInput;
        uint32_t produced = 0;
        if (inflater.Step(data + 8, input, out, kCompressedProbeOutput, &produced) &&
            produced >= kCompressedProbeMinimum)
            accepted = CheckHeaderFields(out, produced);
    }
    PlayerMemory::Free(out);
    return accepted;
}

int32_t LocalSandboxFlag(const uint8_t* bytes, int64_t length, bool localFile) {
    if (!localFile)
        return 0;
    uint8_t flags = 0;
    const int32_t code = FirstTag(bytes, length, &flags);
    if (code == -1 || code == -2)
        return code;
    return code == kTagFileAttributes && (flags & kUseNetwork) ? 1 : 0;
}

int32_t IsAs3Movie(const uint8_t* bytes, int64_t length) {
    uint8_t flags = 0;
    const int32_t code = FirstTag(bytes, length, &flags);
    if (code == -1 || code == -2)
        return code;
    return code == kTagFileAttributes && (flags & kActionScript3) ? 3 : 2;
}

} // namespace Vesk
