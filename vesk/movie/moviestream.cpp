#include "vesk/movie/moviestream.h"

#include "vesk/core/coreplayer.h"
#include "vesk/movie/inflatestream.h"
#include "vesk/movie/jpegdecoder.h"
#include "vesk/system/playermemory.h"

namespace Vesk {

namespace {
constexpr int32_t kSignatureBytes = 3;
constexpr int32_t kVersionOffset = 3;
constexpr int32_t kLengthOffset = 4;
constexpr int32_t kFrameTagsCaseSensitiveVersion = 7;
constexpr int32_t kMaxScriptLimitsDepth = 256;
constexpr int32_t kMaxScriptLimitsSeconds = 15;
constexpr uint32_t kNameTableSize = 11;
} // namespace

MovieStream::MovieStream(CorePlayer* owner) : player(owner) {
    root = this;
    SwfReader::Init(&reader, nullptr, 0, this);
    reader.textVersion = -1;
    SmallObjectHeap* heap = owner != nullptr ? owner->heap : nullptr;
    exportedNames.Create(heap, kNameTableSize);
    importedMovies.Create(heap);
    fontNames.Create(heap, kNameTableSize);
}

MovieStream::~MovieStream() {
    Finish();
    ClearDefinitions();
    ReleaseLoadBuffers();
    DestroyJpegTables();
    if (streamFlags & kOwnsData)
        PlayerMemory::Free(dataStorage);
    if (weakHandle != nullptr) {
        weakHandle->movie = nullptr;
        ReleaseWeakHandle(weakHandle);
    }
    SetSecurityContext(nullptr);
    movieUrl.Clear();
}

void MovieStream::DestroyJpegTables() {
    JpegDecoder::Destroy(jpegTables);
    jpegTables = nullptr;
}

void MovieStream::ApplyVersion() {
    version = header[kVersionOffset];
    if (version >= kFrameTagsCaseSensitiveVersion)
        streamFlags |= kCaseSensitive;
    else
        streamFlags &= ~kCaseSensitive;
}

int32_t MovieStream::BeginStream(const uint8_t* bytes, int32_t count) {
    if (bytes == nullptr || count < 0)
        return SwfReader::kTagMalformed;
    while (headerBytes < kHeaderBytes && headerBytes < count) {
        header[headerBytes] = bytes[headerBytes];
        ++headerBytes;
    }
    if (headerBytes < kHeaderBytes)
        return SwfReader::kTagIncomplete;
    (void)kSignatureBytes;
    streamFlags |= kSwfHeaderSeen;
    ApplyVersion();
    const uint32_t declared = static_cast<uint32_t>(header[kLengthOffset]) |
                              static_cast<uint32_t>(header[kLengthOffset + 1]) << 8 |
                              static_cast<uint32_t>(header[kLengthOffset + 2]) << 16 |
                              static_cast<uint32_t>(header[kLengthOffset + 3]) << 24;
    if (declared > kMaxMovieBytes || declared < static_cast<uint32_t>(kHeaderBytes)) {
        state = -1;
        headerBytes = 0;
        return SwfReader::kTagMalformed;
    }
    capacity = declared;
    dataBuffer = bytes;
    dataLength = count < static_cast<int32_t>(declared) ? count : static_cast<int32_t>(declared);
    SwfReader::Init(&reader, bytes, dataLength, this, kHeaderBytes, version, dataLength, 0);
    const int32_t result = UpdateLoadProgress();
    headerBytes = 0;
    return result;
}

int32_t MovieStream::DataArrived(int32_t count) {
    if (dataBuffer == nullptr || state != 0)
        return SwfReader::kTagMalformed;
    if (count > static_cast<int32_t>(capacity))
        count = static_cast<int32_t>(capacity);
    if (count > dataLength) {
        dataLength = count;
        reader.length = count;
        reader.sizeLimit = count;
    }
    return UpdateLoadProgress();
}

int32_t MovieStream::UpdateLoadProgress() {
    if (dataBuffer == nullptr || state != 0)
        return SwfReader::kTagMalformed;
    if ((streamFlags & kHeaderParsed) == 0) {
        // The frame RECT is as long as its field width says; wait for all of it
        // and the rate and count behind it.
        if (dataLength < kHeaderBytes + 1)
            return SwfReader::kTagIncomplete;
        const int32_t nbits = dataBuffer[kHeaderBytes] >> 3;
        const int32_t rectBytes = (5 + 4 * nbits + 7) / 8;
        if (dataLength < kHeaderBytes + rectBytes + 4)
            return SwfReader::kTagIncomplete;
        SwfReader head;
        SwfReader::Init(&head, dataBuffer, dataLength, this, kHeaderBytes, version, dataLength, 0);
        head.GetRect(&frameRect);
        frameRate = static_cast<Fixed16>(head.GetWord()) << 8;
        const int32_t interval = frameRate == 0 ? 1 : static_cast<int32_t>(65536000 / frameRate);
        const bool intervalChanged = interval != frameInterval;
        frameInterval = interval;
        const bool levelZero = player != nullptr && player->levelZero == this;
        if (intervalChanged && levelZero)
            player->frameTimerMicros = static_cast<uint32_t>(interval) * 1000u;
        frameCount = head.GetWord();
        firstFrame = head.position;
        scanPosition = head.position;
        reader.position = head.position;
        streamFlags |= kHeaderParsed;
        currentFrame = -1;
        frameLabel = nullptr;
        int32_t width = 0;
        int32_t height = 0;
        if (levelZero && GetMovieSize(&width, &height))
            player->NotifyMovieSize(width, height);
    }
    if (IsComplete()) {
        framesLoaded = kAllFramesLoaded;
        streamFlags |= kComplete;
        return 0;
    }
    SwfReader scan;
    SwfReader::Init(&scan, dataBuffer, dataLength, this, scanPosition, version, dataLength, 0);
    for (;;) {
        const int32_t code = scan.ReadTagHeader(dataLength);
        if (code == SwfReader::kTagIncomplete)
            return SwfReader::kTagIncomplete;
        if (code == SwfReader::kTagMalformed) {
            if (player != nullptr)
                player->SetBadMovie();
            return SwfReader::kTagMalformed;
        }
        if (code == SwfReader::kTagShowFrame) {
            ++framesLoaded;
            ++dataEventsRaised;
            clipEvents.Raise(kClipEventData);
        }
        scanPosition = scan.tagEnd;
        scan.position = scan.tagEnd;
    }
}

bool MovieStream::GetMovieSize(int32_t* width, int32_t* height) const {
    if (state != 0 || (streamFlags & kHeaderParsed) == 0)
        return false;
    *width = static_cast<int32_t>((static_cast<int64_t>(frameRect.xmax) - frameRect.xmin) / 20);
    *height = static_cast<int32_t>((static_cast<int64_t>(frameRect.ymax) - frameRect.ymin) / 20);
    return true;
}

void MovieStream::SetScriptLimits(SwfReader* tagReader) {
    const int32_t depth = tagReader->GetWord();
    const int32_t seconds = tagReader->GetWord();
    if (player == nullptr)
        return;
    if (depth <= kMaxScriptLimitsDepth)
        player->recursionLimit = depth;
    if (seconds <= kMaxScriptLimitsSeconds)
        player->scriptTimeoutMs = seconds * 1000;
}

MovieWeakHandle* MovieStream::GetWeakHandle() {
    if (weakHandle == nullptr) {
        weakHandle = static_cast<MovieWeakHandle*>(PlayerMemory::Allocate(nullptr, nullptr, sizeof(MovieWeakHandle)));
        if (weakHandle == nullptr)
            return nullptr;
        weakHandle->movie = this;
        weakHandle->count = 1;
    }
    return weakHandle;
}

void MovieStream::ReleaseWeakHandle(MovieWeakHandle* handle) {
    if (handle != nullptr && --handle->count == 0)
        PlayerMemory::Free(handle);
}

} // namespace Vesk
