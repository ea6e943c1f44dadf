#include "vesk/movie/moviechecks.h"

#include "vesk/core/coreplayer.h"
#include "vesk/core/domainlist.h"
#include "vesk/movie/inflatestream.h"
#include "vesk/movie/moviestream.h"
#include "vesk/movie/swfreader.h"
#include "vesk/system/playermemory.h"

#include <cstring>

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

namespace Vesk {

namespace {

constexpr int64_t kMetadataMinimum = 32;
constexpr uint32_t kMetadataFirstInput = 1024;
constexpr uint8_t kHasMetadata = 0x10;

// The movie body behind the 8-byte header, inflated as far as room allows.
uint8_t* InflatedBody(const uint8_t* data, int64_t length, uint32_t input, uint32_t room, SmallObjectHeap* heap,
                      uint32_t* produced) {
    auto* out = static_cast<uint8_t*>(PlayerMemory::Allocate(heap, nullptr, room));
    if (out == nullptr)
        return nullptr;
    Inflater inflater(heap);
    *produced = 0;
    const int64_t body = length - 8;
    if (!inflater.Begin()) {
        PlayerMemory::Free(out);
        return nullptr;
    }
    const uint32_t given = body < input ? static_cast<uint32_t>(body) : input;
    if (!inflater.Step(data + 8, given, out, room, produced))
        *produced = 0; // a corrupt body holds no metadata we can read
    return out;
}

// 1, 0 or -1 as ReadMovieMetadata; *needed is the body size that would hold the
// tag when it lies beyond the bytes given.
int32_t MetadataFrom(const uint8_t* body, int64_t size, MetadataRequest* request, int64_t* needed) {
    *needed = 0;
    if (size < 1)
        return -1;
    SwfReader r;
    SwfReader::Init(&r, body, Clamp(size), nullptr);
    SRect rect;
    r.GetRect(&rect);
    r.position += 4;
    if (r.position > r.length)
        return -1;
    const int32_t code = r.ReadTagHeader(r.length);
    if (code == SwfReader::kTagIncomplete)
        return -1;
    if (code != kTagFileAttributes || r.tagEnd - r.position < 4 || (r.GetByte() & kHasMetadata) == 0)
        return 0;
    r.position = r.tagEnd;
    if (int64_t(r.position) + 2 > size)
        return -1;
    if (body[r.position + 1] != 19 || body[r.position] < 64)
        return 0;
    int64_t textLength = body[r.position] & 0x3F;
    int64_t textStart = r.position + 2;
    if (textLength == 0x3F) {
        if (textStart + 4 > size) {
            *needed = textStart + 4;
            return -1;
        }
        textLength = static_cast<int64_t>(body[textStart]) | static_cast<int64_t>(body[textStart + 1]) << 8 |
                     static_cast<int64_t>(body[textStart + 2]) << 16 | static_cast<int64_t>(body[textStart + 3]) << 24;
        textStart += 4;
    }
    // The tag must lie inside the bytes there before anything is copied.
    if (textLength > static_cast<int64_t>(MovieStream::kMaxMovieBytes) || textStart + textLength > size) {
        *needed = textStart + textLength;
        return -1;
    }
    char* text = static_cast<char*>(request->allocate(request->userData, static_cast<uint32_t>(textLength + 1)));
    if (text == nullptr)
        return -1;
    for (int64_t i = 0; i < textLength; ++i)
        text[i] = static_cast<char>(body[textStart + i]);
    text[textLength] = 0;
    request->text = text;
    request->length = static_cast<uint32_t>(textLength);
    return 1;
}

} // namespace

int32_t ReadMovieMetadata(const uint8_t* data, int64_t length, MetadataRequest* request, SmallObjectHeap* heap) {
    if (data == nullptr || request == nullptr || request->allocate == nullptr || length <= kMetadataMinimum)
        return -1;
    if (!Prefix(data, length, "NQD") && !Prefix(data, length, "FWS") && !Prefix(data, length, "CWS"))
        return 0;
    const int64_t declared = static_cast<int64_t>(data[4]) | static_cast<int64_t>(data[5]) << 8 |
                             static_cast<int64_t>(data[6]) << 16 | static_cast<int64_t>(data[7]) << 24;
    if (declared <= kMetadataMinimum)
        return -1;
    int64_t needed = 0;
    if (!Prefix(data, length, "CWS")) {
        if (length != declared)
            return -1;
        return MetadataFrom(data + 8, length - 8, request, &needed);
    }
    // Compressed: the buffer is sized by what is inflated, never by the declared
    // length alone; a second pass reaches a tag beyond the first bytes.
    const int64_t body = declared - 8;
    uint32_t room = body < kMetadataFirstInput ? static_cast<uint32_t>(body) : kMetadataFirstInput;
    uint32_t produced = 0;
    uint8_t* out = InflatedBody(data, length, kMetadataFirstInput, room, heap, &produced);
    if (out == nullptr)
        return -1;
    int32_t result = MetadataFrom(out, produced, request, &needed);
    PlayerMemory::Free(out);
    if (result != -1 || needed <= produced || needed > body)
        return result;
    room = static_cast<uint32_t>(needed);
    out = InflatedBody(data, length, static_cast<uint32_t>(length - 8 < UINT32_MAX ? length - 8 : UINT32_MAX), room,
                       heap, &produced);
    if (out == nullptr)
        return -1;
    result = MetadataFrom(out, produced, request, &needed);
    PlayerMemory::Free(out);
    return result;
}

} // namespace Vesk

namespace Vesk {

namespace {

constexpr int32_t kSniffMovieBytes = 26;
constexpr int32_t kSmallReceiveBuffer = 33;
constexpr int32_t kUnknownReceiveBuffer = 8192;
constexpr int32_t kLevelKeepsDomainAbove = 0x7EFFFFFD;
constexpr int32_t kLibraryLevel = 15999;
constexpr uint8_t kFirstReusingVersion = 7;

bool StartsNoCase(const uint8_t* data, int32_t length, const char* prefix) {
    return PrefixNoCase(data, length, prefix);
}

// UTF-16 units to UTF-8; lone surrogates become U+FFFD.
char* Utf16ToUtf8(const uint8_t* bytes, int64_t count, bool bigEndian, SmallObjectHeap* heap) {
    const int64_t units = count / 2;
    if (units * 3 + 1 > static_cast<int64_t>(MovieStream::kMaxMovieBytes) * 2)
        return nullptr;
    char* out = static_cast<char*>(PlayerMemory::Allocate(heap, nullptr, static_cast<size_t>(units * 3 + 1)));
    if (out == nullptr)
        return nullptr;
    auto unit = [&](int64_t i) -> uint32_t {
        const uint8_t a = bytes[2 * i];
        const uint8_t b = bytes[2 * i + 1];
        return bigEndian ? (static_cast<uint32_t>(a) << 8 | b) : (static_cast<uint32_t>(b) << 8 | a);
    };
    int64_t o = 0;
    for (int64_t i = 0; i < units; ++i) {
        uint32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c == 0)
            break; // the text ends at its first NUL
        if (c < 0x80) {
            out[o++] = static_cast<char>(c);
        } else if (c < 0x800) {
            out[o++] = static_cast<char>(0xC0 | c >> 6);
            out[o++] = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out[o++] = static_cast<char>(0xE0 | c >> 12);
            out[o++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out[o++] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Four bytes for a pair that took two units (six bytes of room).
            out[o++] = static_cast<char>(0xF0 | c >> 18);
            out[o++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out[o++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out[o++] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out[o] = 0;
    return out;
}

char* CopyBytesAsText(const uint8_t* bytes, int64_t count, SmallObjectHeap* heap) {
    char* out = static_cast<char*>(PlayerMemory::Allocate(heap, nullptr, static_cast<size_t>(count) + 1));
    if (out == nullptr)
        return nullptr;
    if (count > 0)
        std::memcpy(out, bytes, static_cast<size_t>(count));
    out[count] = 0;
    return out;
}

} // namespace

int32_t MovieStream::SniffFirstChunk(LoadEntry* entry) {
    if (contentKind != 0)
        return contentKind;
    auto setStatus = [&](int32_t s) {
        if (entry != nullptr)
            entry->status = s;
    };
    const uint8_t* held = rawBuffer;
    const int32_t n = rawBuffer != nullptr ? rawLength : 0;
    if (target == LoadTarget::kUndefined) {
        if (n < 3)
            return -1;
        const bool movie = (StartsNoCase(held, n, "NQD") || HasMovieSignature(held, n) ||
                            HasCompressedSignature(held, n)) &&
                           !StartsNoCase(held, n, "<?");
        if (!movie) {
            streamFlags &= ~kSwfHeaderSeen;
            return contentKind;
        }
        if (n <= kSniffMovieBytes)
            return -1;
        if (HasCompressedSignature(held, n))
            streamFlags |= kCompressed;
        std::memcpy(header, held, 4);
        headerBytes = 4;
        contentKind = 1;
        setStatus(1);
        streamFlags |= kSwfHeaderSeen;
        return contentKind;
    }
    if (target == LoadTarget::kObject) {
        contentKind = 1;
        setStatus(1);
        streamFlags &= ~kSwfHeaderSeen;
        return contentKind;
    }
    contentKind = !(loaderFlags & LoadEntry::kExpectsMovie) && IsOtherData(held, n) ? 2 : 0;
    setStatus(contentKind);
    return contentKind;
}

uint8_t* MovieStream::AllocReceiveBuffer(int32_t expected, int32_t* size) {
    PlayerMemory::Free(rawBuffer);
    rawBuffer = nullptr;
    rawSize = 0;
    rawLength = 0;
    streamFlags &= ~kFirstChunkHeld;
    *size = 0;
    if (expected > static_cast<int32_t>(kMaxMovieBytes))
        return nullptr;
    const int32_t bytes = expected <= 0 ? kUnknownReceiveBuffer : expected <= 32 ? kSmallReceiveBuffer : expected + 1;
    rawBuffer = static_cast<uint8_t*>(PlayerMemory::Allocate(player != nullptr ? player->heap : nullptr, nullptr,
                                                             static_cast<size_t>(bytes)));
    if (rawBuffer == nullptr)
        return nullptr;
    rawSize = bytes;
    streamFlags |= kFirstChunkHeld;
    *size = expected > 0 ? bytes - 1 : bytes;
    writePointer = rawBuffer;
    return rawBuffer;
}

bool MovieStream::HeaderLengthKnown() {
    if (rawBuffer != nullptr && rawLength >= kHeaderBytes) {
        std::memcpy(header, rawBuffer, kHeaderBytes);
        headerBytes = kHeaderBytes;
    }
    if (headerBytes < kHeaderBytes)
        return false;
    const uint32_t declared = static_cast<uint32_t>(header[4]) | static_cast<uint32_t>(header[5]) << 8 |
                              static_cast<uint32_t>(header[6]) << 16 | static_cast<uint32_t>(header[7]) << 24;
    // Unsigned and capped: a length near 2^32 never wraps a buffer size.
    if (declared <= 7 || declared > kMaxMovieBytes) {
        state = -1;
        return false;
    }
    capacity = declared;
    return true;
}

bool MovieStream::SetData(uint8_t* buffer, int32_t length) {
    if (streamFlags & kOwnsData)
        PlayerMemory::Free(dataStorage);
    dataStorage = nullptr;
    dataBuffer = nullptr;
    dataLength = 0;
    if (buffer == nullptr || length < kHeaderBytes) {
        state = -2;
        return false;
    }
    dataStorage = buffer;
    dataBuffer = buffer;
    streamFlags |= kOwnsData;
    capacity = static_cast<uint32_t>(length);
    std::memcpy(header, buffer, kHeaderBytes);
    dataLength = length;
    SwfReader::Init(&reader, dataBuffer, dataLength, this, kHeaderBytes, header[3], SwfReader::kNoLimit, 0);
    return true;
}

void MovieStream::ReleaseLoadBuffers() {
    PlayerMemory::Free(rawBuffer);
    rawBuffer = nullptr;
    rawSize = 0;
    rawLength = 0;
    streamFlags &= ~(kFirstChunkHeld | kMoreExpected);
    PlayerMemory::Free(inputChunk);
    inputChunk = nullptr;
    PlayerMemory::Free(otherData);
    otherData = nullptr;
    otherLength = 0;
    otherCapacity = 0;
    delete inflater;
    inflater = nullptr;
    writePointer = nullptr;
}

void MovieStream::AssignSecurityDomain(bool usesNetwork) {
    if (version == 0)
        version = header[3];
    // Without a URL there is no domain to look up: the movie keeps its own.
    if (level > kLevelKeepsDomainAbove || level == kLibraryLevel || player == nullptr || movieUrl.Text()[0] == 0)
        return;
    int32_t kind = kSandboxLocalTrusted;
    if (sandboxMode == kSandboxModeDefault)
        kind = usesNetwork ? kSandboxLocalWithNetwork : kSandboxLocalWithFile;
    // Movies before version 7 take a fresh context for their URL; later ones
    // reuse the one it has.
    const int32_t versionClass = version < kFirstReusingVersion ? DomainList::kReplace : DomainList::kReuse;
    SandboxContext* context = player->domains.ResolveContext(movieUrl.Text(), kind, versionClass);
    if (context == nullptr)
        return;
    SetSecurityContext(context);
    // Variables and XML text mark the context that received them.
    if (contentKind == 2)
        context->flags |= SandboxContext::kReceivedData;
}

void MovieStream::SetSecurityContext(SandboxContext* context) {
    if (context == securityContext)
        return;
    if (context != nullptr)
        context->Retain();
    SandboxContext* old = securityContext;
    securityContext = context;
    if (old != nullptr)
        old->Release();
}

char* MovieStream::DecodeLoadedText(bool isVariables) {
    (void)isVariables;
    SmallObjectHeap* heap = player != nullptr ? player->heap : nullptr;
    const uint8_t* bytes = contentKind == 1 ? dataBuffer : otherData;
    const int64_t n = contentKind == 1 ? dataLength : otherLength;
    if (bytes == nullptr || n <= 0)
        return CopyBytesAsText(nullptr, 0, heap);
    if (n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return CopyBytesAsText(bytes + 3, n - 3, heap);
    if (n >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
        return Utf16ToUtf8(bytes + 2, n - 2, true, heap);
    if (n >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
        return Utf16ToUtf8(bytes + 2, n - 2, false, heap);
    // With System.useCodepage the bytes are in the system code page; its
    // conversion comes with the text services, until then they pass as they are.
    if (useCodepage)
        codepageUsed = true;
    return CopyBytesAsText(bytes, n, heap);
}

} // namespace Vesk
